proc main {} {
  set t ""
  for {set i 1} {$i <= 100000} {incr i} {
    append t "linha "
    append t $i
    append t ";"
  }
  set t [string map {linha item} $t]
  puts [string length $t]
}
main
