proc main {} {
  set a 0
  set b 0
  set c 0
  for {set i 1} {$i <= 1000000} {incr i} {
    set r [expr {$i - $i / 7 * 7}]
    if {$r == 0} {incr a 1}
    if {$r > 3} {incr b 2}
    if {$r < 2} {
      incr c $r
    }
  }
  puts "$a $b $c"
}
main
