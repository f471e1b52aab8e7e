# Sourced by setups: a loopback server with a short video, and a stand-in yt-dlp that
# notes its arguments in ./ytdlp-args and prints the title Show and the video's address.
. "$PLAYER_TESTS/servidor.sh"
ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=10:duration=3 \
  -f lavfi -i sine=frequency=440:duration=3 -c:v libx264 -pix_fmt yuv420p -c:a aac \
  -shortest site/video.mp4
cat > bin/yt-dlp <<EOT
#!/bin/bash
printf '%s\n' "\$@" > "$PWD/ytdlp-args"
echo "Show"
echo "http://127.0.0.1:$PORT/video.mp4"
EOT
chmod +x bin/yt-dlp
