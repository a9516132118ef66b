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

check_simulated_log "$log"
[ "$COUNT" -ge 5 ] || { echo "only $COUNT readings in 3 s at 0.2 s without a click"; exit 1; }
echo "$COUNT readings polled without a click, saved and checked"
