#!/usr/bin/env bash
# A run killed outright comes back whole. The real program polls a Modbus slave on a
# pseudo-terminal whose readings count up 1, 2, 3, ...; after a few seconds it is killed with
# SIGKILL. Started again, it asks whether to restore the unfinished run; Return answers Yes.
# Saved through the real save dialog, the log holds every reading the sensor answered, in
# order, at most the one in flight at the kill missing.
set -euo pipefail
PROGRAM=$1
SENSOR=$2
OUT_DIR=$3
. "$(dirname "$0")/x11session.sh"

trap stop_all EXIT

mkdir -p "$OUT_DIR"
sensor_out="$OUT_DIR/killed-sensor.out"
# shellcheck disable=SC2046
start_sensor "$SENSOR" "$sensor_out" $(seq 1 2000)

start_x_server
start_program
# shellcheck disable=SC2086
type_into $EDIT1_AT "$SENSOR_DEVICE"
# shellcheck disable=SC2086
type_into $EDIT2_AT "0.1"
# shellcheck disable=SC2086
click_at $BUTTON2_AT
sleep 3
kill_program_then_sensor "$sensor_out"
answered=$ANSWERED
[ "${answered:-0}" -ge 5 ] || { echo "only ${answered:-0} requests answered before the kill"; exit 1; }

start_program
wait_for_dialog "Project1"
screenshot "$OUT_DIR/restore-question.png"
xdotool windowactivate --sync "$DIALOG" 2>/dev/null || xdotool windowfocus --sync "$DIALOG"
xdotool key Return
sleep 1
log="$OUT_DIR/restored.csv"
save_log_as "$log"

check_restored_after_kill "$log" "$answered"
echo "killed after $answered answers; $COUNT readings restored and saved"
