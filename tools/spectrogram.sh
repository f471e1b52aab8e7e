#!/usr/bin/env bash
# Draws the spectrogram of one measuring sentence said by the built-in voice (top) and by
# the reference synthesizer (bottom), for a reader who would rather look than listen.
#   tools/spectrogram.sh BUILD_FOLDER OUTPUT.png [SENTENCE_NUMBER]
set -euo pipefail
build=$1
output=$2
number=${3:-1}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/voicemeasure" "$build/share/orvalo/difones" "$build/share/orvalo/letras" \
  "$build/etc/orvalo/Orvalo.ini" "$here/voicemeasure/frases.txt" \
  --write "$number" "$work/ours.wav" "$work/reference.wav"
sentence=$(sed -n "${number}p" "$here/voicemeasure/frases.txt" | iconv -f UTF-8 -t ASCII//TRANSLIT)
# Both on one length, then one channel each: the spectrogram draws channel 1 above 2.
ours=$(sox --i -s "$work/ours.wav")
reference=$(sox --i -s "$work/reference.wav")
length=$((ours > reference ? ours : reference))
sox "$work/ours.wav" "$work/ours-padded.wav" pad 0 "$((length - ours))s"
sox "$work/reference.wav" "$work/reference-padded.wav" pad 0 "$((length - reference))s"
sox -M "$work/ours-padded.wav" "$work/reference-padded.wav" "$work/both.wav"
sox "$work/both.wav" -n spectrogram -x 1000 -y 257 -z 80 \
  -t "\"$sentence\": built-in voice (top), reference (bottom)" -o "$output"
