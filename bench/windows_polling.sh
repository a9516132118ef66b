#!/usr/bin/env bash
# The polling rate of the Win32 serial port under Wine: the cross-built win32_polling against the
# libmodbus slave of tests/peers on a pseudo-terminal behind COM5, in the Wine prefix of the
# cross build.
# Usage: bench/windows_polling.sh MINGW_BUILD_DIR NATIVE_PEERS_DIR [seconds=60] [period=0.02]
#   e.g. bench/windows_polling.sh build/mingw build/release/tests/peers 60 0.02
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?directory of the cross build}" && pwd)
peers=$(cd "${2:?the directory of the native modbus_sensor}" && pwd)
seconds=${3:-60}
export WINEPREFIX=$build/wineprefix WINE_RUN_LIMIT=$((seconds + 60))

"$here/tests/wine/start-wine.sh"
trap '"$here/tests/wine/stop-wine.sh"' EXIT
# shellcheck disable=SC2016 # SENSOR_PORT is set by with-peers.sh
"$here/tests/wine/with-peers.sh" "$peers" bash -c \
  '"$0" "$1" "$SENSOR_PORT" "$2" "$3"' "$here/tests/wine/run-under-wine.sh" \
  "$build/bench/win32_polling.exe" "$seconds" "${4:-0.02}"
