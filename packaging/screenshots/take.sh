#!/usr/bin/env bash
# Takes main-window.png, the screenshot the metainfo names: the real program in Xvfb polling the
# test sensor (a Modbus slave on a pseudo-terminal) whose distance rises and falls, after about
# a hundred readings.
# Usage: packaging/screenshots/take.sh <build-dir>  (with Project1, modbus_sensor and e2e_controls built)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
PROGRAM="$build/app/Project1"
export E2E_CONTROLS="$build/tests/e2e/controls.sh"
. "$here/../../tests/e2e/x11session.sh"

trap stop_all EXIT
# shellcheck disable=SC2046
start_sensor "$build/tests/peers/modbus_sensor" "$E2E_HOME/sensor.out" $(awk 'BEGIN { srand(7);
  for (i = 0; i < 400; i++)
    printf "%d ", 2100 + 650 * sin(i / 9) + 250 * sin(i / 3.1) + int(rand() * 80) - 40 }')

start_x_server
start_program
# shellcheck disable=SC2086
type_into $EDIT1_AT "$SENSOR_DEVICE"
# shellcheck disable=SC2086
type_into $EDIT2_AT "0.1"
# shellcheck disable=SC2086
click_at $BUTTON2_AT
xdotool mousemove 5 5
sleep 10.5
import -window "$WINDOW" "$here/main-window.png"
echo "$here/main-window.png"
