#!/usr/bin/env bash
# Builds the Debian package with cpack, checks what it holds and declares, unpacks it
# with dpkg-deb -x into a temporary root, and runs a script and the player headless from
# there: the installed layout must find its configuration (<root>/etc/orvalo) and its
# data (<root>/usr/share/orvalo) from the executables' folder, as the build tree does.
#
#   package_test.sh BUILD_DIR
set -u
build=$(cd "$1" && pwd)
# shellcheck source=../support/harness.sh
. "$(dirname "$(realpath "$0")")/../support/harness.sh"
make_work
# True when the comma-separated field holds the package name.
holds() {
  local field=$1 name=$2 item
  IFS=',' read -ra items <<<"$field"
  for item in "${items[@]}"; do
    item=${item# }
    [ "${item%% *}" = "$name" ] && return 0
  done
  return 1
}

if ! (cd "$build" && cpack -G DEB -B "$work/pkg") >"$work/cpack.log" 2>&1; then
  echo "cpack failed:"
  cat "$work/cpack.log"
  exit 1
fi
deb=$(ls "$work"/pkg/*.deb)
echo "package: $(basename "$deb") ($(stat -c %s "$deb") bytes)"

# What the package holds.
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/contents"
reduced=no
if [ -x "$build/bin/tocalume-reduzido" ]; then reduced=yes; fi
expected=(./usr/bin/tocalume ./usr/bin/roteiral ./etc/orvalo/Orvalo.ini ./etc/orvalo/registry.ini
  ./usr/share/orvalo/difones/DIFONES2.IND ./usr/share/orvalo/difones/DIFONES2.DIF
  ./usr/share/orvalo/letras/_97.wav ./usr/share/orvalo/marela/portug.nrl
  ./usr/share/applications/tocalume.desktop ./usr/share/man/man1/tocalume.1.gz
  ./usr/share/man/man1/roteiral.1.gz ./usr/share/doc/tocalume/roteiral.md
  ./usr/share/applications/roteiral.desktop ./usr/share/metainfo/org.example.tocalume.metainfo.xml
  ./usr/share/icons/hicolor/scalable/apps/tocalume.svg ./usr/share/mime/packages/roteiral.xml)
if [ $reduced = yes ]; then
  expected+=(./usr/bin/tocalume-reduzido ./usr/share/man/man1/tocalume-reduzido.1.gz)
fi
for path in "${expected[@]}"; do
  grep -qxF "$path" "$work/contents" || fail "the package lacks $path"
done
if grep -v -e '^\./usr/' -e '^\./etc/' -e '^\./$' "$work/contents"; then
  fail "the package holds files outside /usr and /etc (above)"
fi

# What it declares.
dpkg-deb -e "$deb" "$work/control"
grep -qxF /etc/orvalo/Orvalo.ini "$work/control/conffiles" ||
  fail "/etc/orvalo/Orvalo.ini is not a configuration file of the package"
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
dpkg-deb -x "$deb" "$work/root"
root=$work/root
# Every library the programs link must come from a package the package depends on.
mkdir -p "$work/shlibs/debian" && touch "$work/shlibs/debian/control"
if needed=$(cd "$work/shlibs" && dpkg-shlibdeps -O "$root"/usr/bin/* 2>"$work/shlibs.log"); then
  for name in $(echo "${needed#shlibs:Depends=}" | tr ',|' '\n\n' | awk '{print $1}' | sort -u); do
    holds "$depends" "$name" || fail "Depends lacks $name, which the programs link"
  done
else
  fail "dpkg-shlibdeps failed: $(cat "$work/shlibs.log")"
fi
for name in mbrola mbrola-br4 yt-dlp ffmpeg; do
  holds "$recommends" "$name" || fail "Recommends lacks $name"
done
# The installed configuration names no folder of the build.
if grep -F "$build" "$root/etc/orvalo/Orvalo.ini"; then
  fail "the installed Orvalo.ini names the build folder"
fi
# The manual pages read cleanly.
if command -v groff >/dev/null; then
  for page in tocalume roteiral; do
    warnings=$(zcat "$root/usr/share/man/man1/$page.1.gz" | groff -k -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$page.1: $warnings"
    zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q '^\.SH ENGLISH' ||
      fail "$page.1 has no English section"
  done
fi
# The desktop entries and the software centre's description are valid.
for entry in tocalume roteiral; do
  if ! out=$(desktop-file-validate "$root/usr/share/applications/$entry.desktop" 2>&1) ||
    grep -q -e 'error:' -e 'warning:' <<<"$out"; then
    fail "$entry.desktop: $out"
  fi
done
grep -qxF 'Exec=tocalume %U' "$root/usr/share/applications/tocalume.desktop" ||
  fail "tocalume.desktop does not open files with tocalume %U"
if ! out=$(appstreamcli validate --no-net --pedantic \
  "$root/usr/share/metainfo/org.example.tocalume.metainfo.xml" 2>&1); then
  fail "the metainfo file: $out"
fi
grep -q '<glob pattern="\*.rot"/>' "$root/usr/share/mime/packages/roteiral.xml" ||
  fail "roteiral.xml does not claim .rot files"

# Runs PROGRAM headless in a fresh folder with no per-user configuration; the screen and
# the trace go to NAME.screen and NAME.trace.
run() {
  local name=$1 keys=$2
  shift 2
  mkdir -p "$work/run-$name" "$work/home" "$work/user"
  (cd "$work/run-$name" &&
    env -u DISPLAY -u WAYLAND_DISPLAY ORVALO_DISPLAY=headless ORVALO_AUDIO=capture \
      ORVALO_HOME="$work/home" XDG_CONFIG_HOME="$work/user" ORVALO_KEYS="$keys" \
      ORVALO_SCREEN="$work/$name.screen" ORVALO_TRACE="$work/$name.trace" \
      timeout 60 "$@") >"$work/$name.out" 2>&1
}
same() {
  if ! diff -u "$work/$1" "$work/$2" >"$work/diff"; then
    fail "$3:"
    cat "$work/diff"
  fi
}

printf 'ESCREVE "Ol\xe1 do pacote, 25 de mar\xe7o."\r\n' >"$work/script.rot"
run script-build "" "$build/bin/roteiral" "$work/script.rot"
run script-root "" "$root/usr/bin/roteiral" "$work/script.rot"
grep -q 'Olá do pacote, 25 de março.' "$work/script-root.screen" ||
  fail "the installed roteiral did not run the script: $(cat "$work/script-root.screen" "$work/script-root.out")"
grep -q '^image ' "$work/script-root.trace" || fail "the installed roteiral did not speak"
same script-build.trace script-root.trace "the installed roteiral speaks otherwise than the build's"
same script-build.screen script-root.screen "the installed roteiral shows otherwise than the build's"

# The configuration read is the unpacked one: a slower speed there changes the sound.
cp "$root/etc/orvalo/Orvalo.ini" "$work/Orvalo.ini.saved"
sed -i 's/^VELOCIDADE=3/VELOCIDADE=1/' "$root/etc/orvalo/Orvalo.ini"
run script-slow "" "$root/usr/bin/roteiral" "$work/script.rot"
cp "$work/Orvalo.ini.saved" "$root/etc/orvalo/Orvalo.ini"
if cmp -s "$work/script-root.trace" "$work/script-slow.trace"; then
  fail "VELOCIDADE in <root>/etc/orvalo/Orvalo.ini changed nothing"
fi

players=(tocalume)
if [ $reduced = yes ]; then players+=(tocalume-reduzido); fi
for player in "${players[@]}"; do
  run "$player-build" "{Esc}" "$build/bin/$player"
  run "$player-root" "{Esc}" "$root/usr/bin/$player"
  grep -q 'Informe nome do arquivo, pasta ou url a tocar:' "$work/$player-root.screen" ||
    fail "the installed $player did not start: $(cat "$work/$player-root.screen" "$work/$player-root.out")"
  same "$player-build.trace" "$player-root.trace" "the installed $player speaks otherwise than the build's"
done

# Opening a file from a file manager: the desktop entry's command with the file's URI
# (a space in its name, as a file manager escapes it) plays that file.
sox -n -r 22050 -c 1 "$work/tom curto.wav" synth 1 sine 440 2>/dev/null
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/tocalume.desktop")
read -ra command <<<"${exec_line/\%U/file:\/\/$work\/tom%20curto.wav}"
command[0]=$root/usr/bin/${command[0]}
run opened "{Wait 500}{Esc}" "${command[@]}"
grep -qF "mci open \"waveaudio!$work/tom curto.wav\" alias musica => 1" "$work/opened.trace" &&
  grep -qF 'mci play musica' "$work/opened.trace" ||
  fail "the file opened from the desktop did not play: $(grep mci "$work/opened.trace"; cat "$work/opened.out")"

exit $failed
