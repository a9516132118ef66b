#!/usr/bin/env bash
# Started with --port COM0 --period 0.2 --start, as an autostarted tool would be, the window polls
# by itself: readings appear without a click, and the log saved through the real save dialog
# holds the simulated sequence 20.1, 28.1, 22.1, 23.1, 23.1, ...
set -euo pipefail
PROGRAM=$1
OUT_DIR=$2
. "$(dirname "$0")/x11session.sh"
trap stop_all EXIT

PROGRAM_OPTIONS=(--port COM0 --period 0.2 --start)
start_x_server
start_program
sleep 3
mkdir -p "$OUT_DIR"
screenshot "$OUT_DIR/autostart-run.png"
log="$OUT_DIR/autostart.csv"
rm -f "$log"
save_log_as "$log"

state=0
draw() {
  state=$(( (state * 134775813 + 1) & 0xFFFFFFFF ))
  drawn=$(( (state * 10) >> 32 ))
}
count=0
while IFS= read -r line; do
  line=${line%$'\r'}
  draw; value=$(( 20 + drawn ))
  draw
  [[ "$line" =~ ^[0-2][0-9]:[0-5][0-9]:[0-5][0-9],${value}\.1$ ]] || {
    echo "line $((count + 1)) is '$line', expected a time and ${value}.1"; exit 1; }
  count=$((count + 1))
done < "$log"
[ "$count" -ge 5 ] || { echo "only $count readings in 3 s at 0.2 s without a click"; exit 1; }
echo "$count readings polled without a click, saved and checked"
