#!/usr/bin/env bash
# As a person would, against a real Modbus RTU slave on a pseudo-terminal: type the device
# path and a period of 0.2 s, press 打开串口, let it poll, save the log through the real save
# dialog. The sensor's first register walks through 535, 4000, 0xFFFF, 0xEA61, 0xEA60, one
# value per request; the log holds them as 535.0, 4000.0, 0.0, -5534.0, 60000.0, in order.
set -euo pipefail
PROGRAM=$1
SENSOR=$2
OUT_DIR=$3
. "$(dirname "$0")/x11session.sh"

trap stop_all EXIT

mkdir -p "$OUT_DIR"
sensor_out="$OUT_DIR/sensor.out"
start_sensor "$SENSOR" "$sensor_out" 535 4000 0xFFFF 0xEA61 0xEA60

start_x_server
start_program
# shellcheck disable=SC2086
type_into $EDIT1_AT "$SENSOR_DEVICE"
# shellcheck disable=SC2086
type_into $EDIT2_AT "0.2"
# shellcheck disable=SC2086
click_at $BUTTON2_AT
sleep 3
screenshot "$OUT_DIR/sensor-run.png"
log="$OUT_DIR/sensor.csv"
save_log_as "$log"

expected=(535.0 4000.0 0.0 -5534.0 60000.0)
count=0
while IFS= read -r line; do
  line=${line%$'\r'}
  want=${expected[$((count % 5))]}
  [[ "$line" =~ ^[0-2][0-9]:[0-5][0-9]:[0-5][0-9],${want}$ ]] || {
    echo "line $((count + 1)) is '$line', expected a time and $want"; exit 1; }
  count=$((count + 1))
done < "$log"
[ "$count" -ge 5 ] || { echo "only $count readings in 3 s at 0.2 s"; exit 1; }
echo "$count sensor readings saved and checked"
