#!/usr/bin/env bash
# Readings a second of the Windows program under Wine, with no window: the unzipped program polls
# COM0 (simulated readings), or the libmodbus slave of tests/peers on a pseudo-terminal behind
# COM5, at the period given, and logs to a file. The rate counts the log's lines in its whole
# seconds only (the log's times are to the second): the start and the last second, cut short by
# the stop, are left out.
# Usage: bench/windows_program_rate.sh ZIP SECONDS PERIOD [PEERS_DIR]
#   e.g. bench/windows_program_rate.sh build/package/sensor-monitor-*-win64.zip 20 0.001
#        bench/windows_program_rate.sh build/package/sensor-monitor-*-win64.zip 20 0.02 \
#          build/release/tests/peers
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
zip=$(realpath "${1:?the Windows zip}")
seconds=${2:?seconds}
period=${3:?period}
peers=${4:-}
work=$(mktemp -d)
export WINEPREFIX=$work/wineprefix
. "$here/tests/wine/wine.sh"
sensor_pid=""
trap '[ -n "$sensor_pid" ] && kill "$sensor_pid"; timeout 30 "$wineserver" -k 2>/dev/null; rm -rf "$work"' EXIT

"$here/tests/wine/start-wine.sh" >/dev/null
unzip -q "$zip" -d "$work/unzipped"
exe=$(find "$work/unzipped" -name Project1.exe)
port=COM0
if [ -n "$peers" ]; then
  "$peers/modbus_sensor" 535 >"$work/sensor.out" &
  sensor_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$work/sensor.out" ] && break
    sleep 0.05
  done
  ln -sfn "$(head -n1 "$work/sensor.out")" "$WINEPREFIX/dosdevices/com5"
  port=COM5
fi
log=$work/readings.csv
timeout -k 5 "$seconds" "$wine" "$exe" --no-window --port "$port" --period "$period" \
  --log "Z:${log//\//\\}" </dev/null >"$work/out.txt" 2>&1 || true
# Readings a second in each whole second of the log, and their mean.
cut -d, -f1 "$log" | uniq -c | sed '1d;$d' | awk -v period="$period" -v port="$port" '
  { n += $1; seconds++; if (min == "" || $1 < min) min = $1; if ($1 > max) max = $1 }
  END {
    if (seconds == 0) { print "no whole second logged"; exit 1 }
    printf "%s at %s s: %.2f readings/s over %d whole seconds (fewest %d, most %d), schedule %.0f/s\n",
      port, period, n / seconds, seconds, min, max, 1 / period
  }'
