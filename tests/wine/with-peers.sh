#!/usr/bin/env bash
# Starts the far ends of the serial tests, each on a pseudo-terminal that a COM port of the Wine
# prefix leads to, runs the command with the ports named in its environment, and then stops the
# peers and removes the links again (a pseudo-terminal's number is soon given to another).
# Usage: with-peers.sh PEERS_DIR command [arguments...]
#   SENSOR_PORT=COM5           the Modbus RTU slave (modbus_sensor), registers 535 and 0
#   HIGH_PORTS="COM10 COM256"  the same slave again behind each, for numbers of two and three digits
#   SCRIPTED_PORT=COM6         the scripted peer (scripted_peer), steered down the line
#   HANGUP_PORT=COM7           a scripted peer of its own, for a test that has it hang up
#   GONE_PORT=COM8             another, for the port contract's device that goes away
#   RETURN_PORT=COM9           another, which comes back on a new pseudo-terminal after a hang-up
set -euo pipefail
. "$(dirname "$0")/wine.sh"
peers_dir=${1:?directory of modbus_sensor and scripted_peer}
shift

work=$(mktemp -d)
pids=()
links=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait "${pids[@]}" 2>/dev/null || true
  rm -f "${links[@]}"
  rm -rf "$work"
}
trap cleanup EXIT

# start_peer COMn program [arguments...]: the program prints its device's path first.
start_peer() {
  local port=$1 out=$work/$1
  shift
  : >"$out" # there before the peer's own redirection makes it
  "$@" >"$out" 2>"$out.err" </dev/null &
  pids+=($!)
  for _ in $(seq 100); do
    [ "$(wc -l <"$out")" -ge 1 ] && break
    sleep 0.1
  done
  local device
  device=$(head -n 1 "$out")
  if [ -z "$device" ]; then
    echo "$1 did not start:"
    cat "$out.err"
    exit 1
  fi
  local link=$WINEPREFIX/dosdevices/${port,,}
  ln -sfn "$device" "$link"
  links+=("$link")
}

export SENSOR_PORT=COM5 HIGH_PORTS="COM10 COM256" SCRIPTED_PORT=COM6 HANGUP_PORT=COM7 GONE_PORT=COM8
export RETURN_PORT=COM9
start_peer "$SENSOR_PORT" "$peers_dir/modbus_sensor" 535
for port in $HIGH_PORTS; do start_peer "$port" "$peers_dir/modbus_sensor" 535; done
start_peer "$SCRIPTED_PORT" "$peers_dir/scripted_peer"
start_peer "$HANGUP_PORT" "$peers_dir/scripted_peer"
start_peer "$GONE_PORT" "$peers_dir/scripted_peer"
start_peer "$RETURN_PORT" "$peers_dir/scripted_peer" --link "$WINEPREFIX/dosdevices/${RETURN_PORT,,}"

status=0
"$@" || status=$?
exit $status
