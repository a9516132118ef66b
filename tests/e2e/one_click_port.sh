#!/usr/bin/env bash
# As a person would, with the port field's completion list showing: a device that opened
# before (a Modbus RTU slave on a pseudo-terminal) is offered again; its whole path is typed, so
# the list shows it, and 打开串口 is clicked once. That one click must close the list and poll.
set -euo pipefail
PROGRAM=$1
SENSOR=$2
OUT_DIR=$3
. "$(dirname "$0")/x11session.sh"

trap stop_all EXIT

mkdir -p "$OUT_DIR"
sensor_out="$OUT_DIR/one-click-sensor.out"
start_sensor "$SENSOR" "$sensor_out" 535

# The names that opened before, where the program keeps them.
mkdir -p "$XDG_CONFIG_HOME/Project1"
printf '[ports]\nrecent=%s\n' "$SENSOR_DEVICE" >"$XDG_CONFIG_HOME/Project1/ports.conf"

start_x_server
start_program
# shellcheck disable=SC2086
type_into $EDIT2_AT "0.1"
# shellcheck disable=SC2086
type_into $EDIT1_AT "$SENSOR_DEVICE"
sleep 0.5
screenshot "$OUT_DIR/one-click-list.png"
list_windows=$(xdotool search --onlyvisible --pid "$PROGRAM_PID" 2>/dev/null | wc -l)
[ "$list_windows" -ge 2 ] || { echo "the completion list did not show"; exit 1; }
# shellcheck disable=SC2086
click_at $BUTTON2_AT
sleep 2
screenshot "$OUT_DIR/one-click-polling.png"
end_process "$SENSOR_PID"
wait "$SENSOR_PID" 2>/dev/null || true
SENSOR_PID=""
answered=$(sed -n 2p "$sensor_out")
[ "${answered:-0}" -ge 5 ] || {
  echo "one click polled ${answered:-0} times in 2 s at 0.1 s"; exit 1; }
echo "one click with the list showing: $answered readings polled"
