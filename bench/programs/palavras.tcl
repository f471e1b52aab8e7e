proc main {} {
  set s "o rato roeu a roupa do rei de roma"
  set t 0
  for {set i 1} {$i <= 200000} {incr i} {
    set w [lindex [split $s " "] 4]
    set p [expr {[string first "rei" $s] + 1}]
    set n [string length $w]
    set c [string range $s [expr {$p - 1}] [expr {$p + $n - 2}]]
    incr t $n
  }
  puts "$t $c"
}
main
