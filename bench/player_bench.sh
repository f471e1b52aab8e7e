#!/usr/bin/env bash
# Player list operations at 100 and at 10,000 items: starting the last item (Ctrl+N,
# against starting the first), moving from the last item to the one before it (Page Up),
# search (U, for the last item against the second) and random order (E, against E on a
# list of two).  Each figure uses the best of five runs of the player, headless with capture
# sound; on a busy machine the differences carry a noise of some tens of milliseconds.
#
#   bench/player_bench.sh [build/bin/tocalume]
set -eu
tocalume=$(realpath "${1:-build/bin/tocalume}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
sox -n -r 8000 -b 8 -c 1 "$work/item.wav" synth 60 sine 300 vol 0.2

export ORVALO_DISPLAY=headless ORVALO_AUDIO=capture ORVALO_HOME="$work/home"
export XDG_CONFIG_HOME="$work/config" ORVALO_CLOCK=2024-03-01T10:00:00

# Milliseconds of the best of three runs with the given keys.
best() {
  local keys=$1 least=""
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s%N)
    (cd "$work" && ORVALO_KEYS="$keys" "$tocalume" > /dev/null 2>&1) || true
    end=$(date +%s%N)
    local ms=$(( (end - start) / 1000000 ))
    if [ -z "$least" ] || [ "$ms" -lt "$least" ]; then least=$ms; fi
  done
  echo "$least"
}

# Each operation is also timed on a list of two items, where the list work is nil: the
# difference leaves out what does not grow with the list (prompts, typed keys, speech,
# opening the media file).
lists() {
  local count=$1 list="$work/lista$1.m3u"
  {
    printf '%s/item.wav\r\n' "$work"
    printf '%s/primei.wav\r\n' "$work"
    for _ in $(seq $((count - 3))); do printf '%s/item.wav\r\n' "$work"; done
    printf '%s/ultimo.wav\r\n' "$work"
  } > "$list"
  if [ "$count" -eq 2 ]; then printf '%s/item.wav\r\n%s/ultimo.wav\r\n' "$work" "$work" > "$list"; fi
}
cp "$work/item.wav" "$work/ultimo.wav"
cp "$work/item.wav" "$work/primei.wav"

# Times of the four operations on a list of the given length, less the plain run.
measure() {
  local count=$1 open="lista$1.m3u{Enter}" width=${#1}
  local one last
  one=$(printf '%0*d' "$width" 1)
  last=$count
  local base start next search random
  base=$(best "$open{Esc}{Enter}")
  start=$(( $(best "$open{Ctrl+N}$last{Enter}{Esc}{Enter}") - $(best "$open{Ctrl+N}$one{Enter}{Esc}{Enter}") ))
  next=$(( $(best "$open{Ctrl+N}$last{Enter}{PgUp}{Esc}{Enter}") - $(best "$open{Ctrl+N}$last{Enter}{Esc}{Enter}") ))
  search=$(( $(best "${open}Uultimo{Enter}{Esc}{Enter}") - $(best "${open}Uprimei{Enter}{Esc}{Enter}") ))
  random=$(( $(best "${open}E{Esc}{Enter}") - base ))
  echo "$start $next $search $random"
}

lists 2
read -r _ _ _ random2 <<< "$(measure 2)"
printf '%-8s %18s %18s %18s %18s\n' items "start last (ms)" "previous (ms)" "search (ms)" "random (ms)"
for count in 100 10000; do
  lists "$count"
  read -r start next search random <<< "$(measure "$count")"
  printf '%-8s %18d %18d %18d %18d\n' "$count" "$start" "$next" "$search" $((random - random2))
done
