#!/usr/bin/env bash
# The unpacked package's program, started as a user starts it: through its command on the PATH.
# Its window appears; the error box's caption is still "Project1", not the command's name; and
# the journal of a run goes where the program's own file looks for it, so that a run killed
# after starting through the command is offered back when the program starts as its own file.
# Usage: starts_from_path_command.sh <unpacked root> <output folder>
set -euo pipefail
root=$1
OUT_DIR=$2
. "$(dirname "$0")/../e2e/x11session.sh"
trap stop_all EXIT

export PATH="$root/usr/bin:$PATH"
[ "$(command -v sensor-monitor)" = "$root/usr/bin/sensor-monitor" ] ||
  { echo "sensor-monitor on the PATH is not the unpacked one"; exit 1; }

start_x_server
PROGRAM=sensor-monitor
start_program
mkdir -p "$OUT_DIR"
screenshot "$OUT_DIR/package-window.png"

# A port that does not exist: the error box comes up with the program's own name.
# shellcheck disable=SC2086
type_into $EDIT1_AT "/dev/no-such-port-here"
# shellcheck disable=SC2086
click_at $BUTTON2_AT
wait_for_dialog "Project1"
caption=$(xdotool getwindowname "$DIALOG")
[ "$caption" = "Project1" ] || { echo "the error box is titled '$caption', expected 'Project1'"; exit 1; }
screenshot "$OUT_DIR/package-error-box.png"
xdotool windowactivate --sync "$DIALOG" 2>/dev/null || xdotool windowfocus --sync "$DIALOG"
xdotool key Return
for _ in $(seq 1 50); do
  xdotool search --onlyvisible --name '^Project1$' >/dev/null 2>&1 || break
  sleep 0.1
done

# Simulated readings, until the journal holds some; then the program dies outright.
# shellcheck disable=SC2086
type_into $EDIT1_AT "COM0"
# shellcheck disable=SC2086
type_into $EDIT2_AT "0.2"
# shellcheck disable=SC2086
click_at $BUTTON2_AT
journal="$XDG_DATA_HOME/Project1/journal"
for _ in $(seq 1 100); do
  [ -n "$(find "$journal" -type f -size +0 2>/dev/null | head -n1)" ] && break
  sleep 0.1
done
[ -n "$(find "$journal" -type f -size +0 2>/dev/null | head -n1)" ] ||
  { echo "no journal under $journal:"; find "$XDG_DATA_HOME"; exit 1; }
[ ! -e "$XDG_DATA_HOME/sensor-monitor" ] || { echo "data went to the command's name"; exit 1; }
kill -9 "$PROGRAM_PID"
wait "$PROGRAM_PID" 2>/dev/null || true
PROGRAM_PID=""

# Started as its own file, it finds the unfinished run and asks to restore it.
PROGRAM="$root/usr/lib/sensor-monitor/Project1"
start_program
wait_for_dialog "Project1"
screenshot "$OUT_DIR/package-restore-question.png"
echo "started through sensor-monitor: window shown, error box titled Project1, run offered back"
