proc main {} {
  set numeros {}
  set chaves [dict create]
  for {set i 1} {$i <= 60000} {incr i} {
    lappend numeros $i
    dict set chaves $i 1
  }
  set f 0
  for {set i 1} {$i <= 120000} {incr i} {
    if {[dict exists $chaves $i]} {incr f}
  }
  puts $f
}
main
