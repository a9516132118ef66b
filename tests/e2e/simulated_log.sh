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
rm -f "$log"
save_log_as "$log"

# The generator: state = state * 134775813 + 1 (mod 2^32), draw = high half of state * 10.
# Each reading makes two draws and shows, plots and logs the first.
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
[ "$count" -ge 5 ] || { echo "only $count readings in 3 s at 0.2 s"; exit 1; }
grep -q $'\r$' "$log" || { echo "lines do not end in CR LF"; exit 1; }
echo "$count simulated readings saved and checked"
