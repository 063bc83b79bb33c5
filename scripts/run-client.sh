#!/bin/sh
# Installs what is missing, builds the client and starts it.
#   BUILD_DIR  build folder (default: ./build)
# Without a display (no DISPLAY or WAYLAND_DISPLAY) the client runs on a virtual X screen with a
# window manager, and a screenshot is written to $BUILD_DIR/run-client.png once it has started.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR="${BUILD_DIR:-$repo/build}"

"$repo/scripts/setup-deps.sh"
"$repo/scripts/build.sh" --target morvo-desktop
client="$BUILD_DIR/src/morvo-desktop"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$client" "$@"
fi

echo "run-client: no display; running on a virtual screen (Ctrl-C ends it)"
fifo=$(mktemp -u)
mkfifo "$fifo"
exec 3<>"$fifo"
rm -f "$fifo"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
read -r number <&3
export DISPLAY=":$number" GSETTINGS_BACKEND=memory
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" "$xvfb" 2>/dev/null' EXIT INT TERM
"$client" "$@" &
app=$!
(sleep 10 && import -window root "$BUILD_DIR/run-client.png" && echo "run-client: screenshot in $BUILD_DIR/run-client.png") &
status=0
wait "$app" || status=$?
exit "$status"
