#!/usr/bin/env bash
# As a person would: type COM0 and a period of 0.2 s, press 打开串口, let it run, save the log
# through the real save dialog. The saved lines carry the simulated readings in their fixed
# order: 20.1, 28.1, 22.1, 23.1, 23.1, ...
set -euo pipefail
PROGRAM=$1
OUT_DIR=$2
. "$(dirname "$0")/x11session.sh"
trap stop_all EXIT

start_x_server
start_program
# shellcheck disable=SC2086
type_into $EDIT1_AT "COM0"
# shellcheck disable=SC2086
type_into $EDIT2_AT "0.2"
# shellcheck disable=SC2086
click_at $BUTTON2_AT
sleep 3

mkdir -p "$OUT_DIR"
screenshot "$OUT_DIR/simulated-run.png"
log="$OUT_DIR/simulated.csv"
save_log_as "$log"

check_simulated_log "$log"
[ "$COUNT" -ge 5 ] || { echo "only $COUNT readings in 3 s at 0.2 s"; exit 1; }
grep -q $'\r$' "$log" || { echo "lines do not end in CR LF"; exit 1; }
echo "$COUNT simulated readings saved and checked"
