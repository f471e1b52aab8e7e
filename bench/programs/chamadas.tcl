proc conta {} {
  global x
  incr x
}
proc main {} {
  global x
  set x 0
  for {set i 1} {$i <= 1000000} {incr i} {
    conta
  }
  puts $x
}
main
