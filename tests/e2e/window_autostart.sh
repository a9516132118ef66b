#!/usr/bin/env bash
# Started with --port COM0 --period 0.2 --start, as an autostarted tool would be, the window polls
# by itself: readings appear without a click, and the log saved through the real save dialog
# holds the simulated sequence 20.1, 28.1, 22.1, 23.1, 23.1, ...
# Then the same under a locale that writes numbers with a comma: the command line's "0.2" is
# still a period, the field shows it as "0,2", and the log's values use the comma.
set -euo pipefail
PROGRAM=$1
OUT_DIR=$2
. "$(dirname "$0")/x11session.sh"
trap stop_all EXIT

PROGRAM_OPTIONS=(--port COM0 --period 0.2 --start)
start_x_server
mkdir -p "$OUT_DIR"

autostarted_run() { # name, decimal separator
  start_program
  sleep 3
  screenshot "$OUT_DIR/autostart-$1.png"
  local log="$OUT_DIR/autostart-$1.csv"
  save_log_as "$log"
  check_simulated_log "$log" "$2"
  [ "$COUNT" -ge 5 ] || { echo "$1: only $COUNT readings in 3 s at 0.2 s without a click"; exit 1; }
  echo "$1: $COUNT readings polled without a click, saved and checked"
  end_process "$PROGRAM_PID"
  # What it polled after the save would be restored first by the next start.
  rm -rf "$XDG_DATA_HOME"/*/journal
}

autostarted_run run .
PROGRAM_ENVIRONMENT=(LC_ALL=de_DE.UTF-8)
autostarted_run comma-locale ,
