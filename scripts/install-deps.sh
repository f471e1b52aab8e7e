#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the program needs.
# Idempotent: packages already present are left alone, and apt is only touched when
# something is missing.
set -euo pipefail

packages=(
  # toolchain and test tools
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev tcl
  # display, fonts, clipboard
  libsdl2-dev libsdl2-ttf-dev libfontconfig-dev fonts-dejavu-core
  xvfb xauth x11-utils xdotool python3
  # desktop automation: synthesised keys and mouse, and a window manager for its tests
  libxtst-dev openbox
  # speech and sound
  libespeak-ng-dev espeak-ng-data sox
  # the player's outside tools: video pages and conversion (the player tests make their
  # media with ffmpeg and sox)
  yt-dlp ffmpeg
  # voice data: Brazilian word list for the voice measurements
  wbrazilian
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

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
