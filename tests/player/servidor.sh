# Sourced by setups: starts a loopback HTTP server over ./site and waits for its port.
mkdir -p site
python3 "$PLAYER_TESTS/serve.py" site port >/dev/null 2>&1 &
echo $! >> pids
for _ in $(seq 100); do [ -f port ] && break; sleep 0.05; done
PORT=$(cat port)
# The player's addresses without the shortening service.
mkdir -p home/tocalume
printf 'VIDEOCURTO=youtu.be\r\nVIDEOSITE=www.youtube.com\r\nVIDEO2=www.dailymotion.com\r\nENCURTADOR=\r\n' > home/tocalume/enderecos
