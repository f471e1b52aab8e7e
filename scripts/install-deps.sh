#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the program needs.
# Idempotent: packages already present are left alone, and apt is only touched when
# something is missing.
set -euo pipefail

packages=(
  # toolchain and test tools
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev tcl
  # the Debian package's test: manual pages checked with groff
  groff-base
  # display, fonts, clipboard
  libsdl2-dev libsdl2-ttf-dev libfontconfig-dev fonts-dejavu-core
  xvfb xauth x11-utils xdotool python3
  # desktop automation: synthesised keys and mouse, and a window manager for its tests
  libxtst-dev openbox
  # accessibility (AT-SPI2), and for its tests a session bus and a small GTK 3 window
  libatspi2.0-dev at-spi2-core dbus dbus-bin python3-gi gir1.2-gtk-3.0
  # JPEG pictures
  libjpeg62-turbo-dev
  # speech and sound
  libespeak-ng-dev espeak-ng-data sox libsamplerate0-dev
  # a sound server the sound tests start on their own, with its recorder (parec, pactl)
  pulseaudio pulseaudio-utils
  # media devices, MIDI synthesizer and its General MIDI sound font, test media files
  libmpv-dev libfluidsynth-dev libasound2-dev timgm6mb-soundfont ffmpeg
  # the player's outside tools: video pages (conversion uses ffmpeg, above)
  yt-dlp
  # voice data: Brazilian word list for the voice measurements
  wbrazilian
  # the espeak-ng program, whose MBROLA voice is the second engine's measured peer
  espeak-ng
  # network: TLS headers (the library is loaded at run time), trusted certificates, the
  # openssl command for the tests' certificate authority, curl for the download benchmark
  libssl-dev libssl3 openssl ca-certificates curl
  # a real web server for the download tests (started by the test on loopback)
  lighttpd lighttpd-mod-openssl
  # the second engine's synthesizer and its Brazilian voice (contrib and non-free)
  mbrola mbrola-br4
  # system voices: RHVoice's header and library with its Brazilian voice (non-free)
  librhvoice-dev rhvoice-brazilian-portuguese
  # the desktop: desktop entries and the software centre's file checked by the package
  # test, the media-player interface on the session bus (sd-bus) driven in its test by
  # playerctl, Braille displays through brltty's client library (BrlAPI)
  desktop-file-utils appstream libsystemd-dev playerctl libbrlapi-dev
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)
  case "$status" in
    ii*) ;;
    *) missing+=("$p") ;;
  esac
done

# mbrola and RHVoice, each with its Brazilian voice, live in Debian's contrib and
# non-free components. When they are missing and apt cannot find them, a sources file of
# our own copies the system's own Debian entry (same addresses, suites and keyring) with
# those two components only; the system's files are left as they are.
contrib_sources=/etc/apt/sources.list.d/orvalo-contrib-non-free.sources

needs_contrib() {
  local p
  for p in mbrola mbrola-br4 librhvoice-dev rhvoice-brazilian-portuguese; do
    case " ${missing[*]} " in *" $p "*) ;; *) continue ;; esac
    if ! apt-cache policy "$p" 2>/dev/null | grep -q 'Candidate: [0-9]'; then return 0; fi
  done
  return 1
}

# The Debian archive entries of the system, as deb822 stanzas with contrib non-free.
contrib_entries() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$contrib_sources" ] || continue
    awk '
      function flush() {
        if (enabled && isdeb && uris ~ /debian/ && uris !~ /security/ && suites != "") {
          print "Types: deb"
          print "URIs: " uris
          print "Suites: " suites
          print "Components: contrib non-free"
          if (signed != "") print "Signed-By: " signed
          print ""
        }
        isdeb = 0; uris = ""; suites = ""; signed = ""; enabled = 1
      }
      function value(line) { sub(/^[^:]*:[[:space:]]*/, "", line); return line }
      BEGIN { enabled = 1 }
      /^[[:space:]]*$/ { flush(); next }
      /^#/ { next }
      # An embedded key continues the Signed-By field on indented lines.
      /^[[:space:]]/ { if (field == "signed") signed = signed "\n" $0; next }
      { field = "" }
      /^Types:/ { isdeb = value($0) ~ /(^|[[:space:]])deb([[:space:]]|$)/; next }
      /^URIs:/ { uris = value($0); next }
      /^Suites:/ { suites = value($0); next }
      /^Signed-By:/ { signed = value($0); field = "signed"; next }
      /^Enabled:[[:space:]]*no/ { enabled = 0; next }
      END { flush() }
    ' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '
      $1 != "deb" { next }
      {
        i = 2; signed = ""
        if ($2 ~ /^\[/) {
          opts = ""
          while (i <= NF) { opts = opts " " $i; if ($i ~ /\]$/) { i++; break } ; i++ }
          if (match(opts, /signed-by=[^] ]*/)) signed = substr(opts, RSTART + 10, RLENGTH - 10)
        }
        uri = $i; suite = $(i + 1)
        if (uri !~ /debian/ || uri ~ /security/ || suite == "") next
        print "Types: deb"
        print "URIs: " uri
        print "Suites: " suite
        print "Components: contrib non-free"
        if (signed != "") print "Signed-By: " signed
        print ""
      }
    ' "$f"
  done
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  if [ ! -f "$contrib_sources" ] && needs_contrib; then
    entries=$(contrib_entries)
    if [ -n "$entries" ]; then
      echo "Adding Debian's contrib and non-free components in $contrib_sources"
      printf '%s\n' "$entries" | "${sudo_cmd[@]}" tee "$contrib_sources" >/dev/null
      "${sudo_cmd[@]}" apt-get update -q
    fi
  fi
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The web server is only for the tests, which start their own on loopback: the system
# service its package starts is stopped and left disabled.
case " ${missing[*]} " in
  *" lighttpd "*)
    if command -v systemctl >/dev/null 2>&1; then
      "${sudo_cmd[@]}" systemctl disable --now lighttpd >/dev/null 2>&1 || true
    fi
    ;;
esac
