#!/usr/bin/env bash
# A file-size limit reached while a script writes is a write error the script can test
# with CHECA, not the end of the program.
#   file_size_limit_test.sh ROTEIRAL
set -u
roteiral=$1
# shellcheck source=../support/harness.sh
. "$(dirname "$(realpath "$0")")/../support/harness.sh"
make_work
printf 'ABRE #1 "grande.txt" &\r\nSEJA $linha = "%s"\r\nREPETE $i 50\r\nESCREVE #1 $linha\r\nFIM REPETE\r\nCHECA s\r\nFECHA #1\r\nESCREVE MUDO "estado " s\r\n' \
  "$(printf 'x%.0s' $(seq 100))" > "$work/t.rot"
(
  cd "$work" || exit 1
  ulimit -f 2  # 2048 bytes
  ORVALO_DISPLAY=headless ORVALO_AUDIO=null ORVALO_HOME="$work" XDG_CONFIG_HOME="$work/config" \
    ORVALO_SCREEN="$work/screen" timeout 60 "$roteiral" t.rot
)
status=$?
if [ "$status" != 0 ]; then
  echo "roteiral ended with status $status"
  exit 1
fi
if ! grep -q '^estado 112$' "$work/screen"; then
  echo "expected the full-disk code 112 on the screen, got:"
  cat "$work/screen"
  exit 1
fi
