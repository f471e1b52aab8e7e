proc main {} {
  set i 0
  set s 0
  while {$i < 1000000} {
    incr i
    set s [expr {$i * 3 - $s / 2}]
  }
  puts $s
}
main
