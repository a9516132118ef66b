#!/usr/bin/env bash
# The real program in a real X server: its window appears with the laid-out size and a
# screenshot shows it.
set -euo pipefail
PROGRAM=$1
OUT_DIR=$2
. "$(dirname "$0")/x11session.sh"
trap stop_all EXIT

start_x_server
start_program

geometry=$(xwininfo -id "$WINDOW")
width=$(awk '/Width:/ {print $2}' <<<"$geometry")
height=$(awk '/Height:/ {print $2}' <<<"$geometry")
read -r want_width want_height <<<"$WINDOW_SIZE"
[ "$width" = "$want_width" ] && [ "$height" = "$want_height" ] ||
  { echo "window is ${width}x${height}, expected ${want_width}x${want_height}"; exit 1; }

mkdir -p "$OUT_DIR"
screenshot "$OUT_DIR/main-window.png"
# A window that drew nothing would leave the screen one colour.
colours=$(convert "$OUT_DIR/main-window.png" -format %k info:)
[ "$colours" -gt 50 ] || { echo "screenshot has only $colours colours"; exit 1; }
echo "screenshot: $OUT_DIR/main-window.png"
