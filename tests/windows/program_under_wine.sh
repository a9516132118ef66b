#!/usr/bin/env bash
# The Windows program as an operator on Windows meets it, under Wine in Xvfb: unzipped, then
# installed by its setup program.
#  - --version, --help and a refused --publish reach the console it was started from;
#  - the window shows its title and Chinese texts (a CJK font from Debian stands in for the
#    fonts Windows has); COM0 readings, typed and clicked as a person would, are saved through
#    the real save dialog;
#  - a COM port that Wine maps to a pseudo-terminal with a Modbus slave behind it is polled at
#    0.02 s; the program is killed outright, started again, restores the run when asked, and the
#    saved log holds every reading in order, at most the one in flight at the kill missing; it is
#    opened again through the real open dialog and saved alike;
#  - the setup program installs silently, the installed program polls with and without its
#    window, and the uninstaller removes what was installed.
# Usage: program_under_wine.sh ZIP SETUP PEERS_DIR OUT_DIR   (E2E_CONTROLS: the native build's)
set -euo pipefail
ZIP=$(realpath "$1")
SETUP=$(realpath "$2")
PEERS_DIR=$3
OUT_DIR=$4
here=$(cd "$(dirname "$0")/../.." && pwd)
. "$here/tests/e2e/x11session.sh"
export WINEPREFIX=$E2E_HOME/wineprefix
. "$here/tests/wine/wine.sh"

finish() {
  stop_all_but_home
  timeout 30 "$wineserver" -k 2>/dev/null || true
  rm -rf "$E2E_HOME"
}
stop_all_but_home() {
  [ -n "${SENSOR_PID:-}" ] && end_process "$SENSOR_PID"
  [ -n "${PROGRAM_PID:-}" ] && end_process "$PROGRAM_PID"
  [ -n "${XVFB_PID:-}" ] && end_process "$XVFB_PID"
  SENSOR_PID="" PROGRAM_PID="" XVFB_PID=""
}
trap finish EXIT
mkdir -p "$OUT_DIR"

step() { echo "== $(date +%T) $*"; }
# The path Windows programs under Wine know a file of this machine by.
windows_path() {
  local path=$1
  echo "Z:${path//\//\\}"
}
path_as_typed() {
  windows_path "$1"
}
# Windows' own file dialog, as Wine draws it, takes keys a moment later than Qt's.
DIALOG_SETTLE_SECONDS=1
# Closes the main window as Alt+F4 does on Windows, answers 否 (No) if it asks whether to save
# lines not yet saved, and waits for the program to end.
close_window() {
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
  xdotool key --clearmodifiers alt+F4
  for _ in $(seq 1 100); do
    kill -0 "$PROGRAM_PID" 2>/dev/null || { PROGRAM_PID=""; return 0; }
    question=$(xdotool search --onlyvisible --name '^Project1$' 2>/dev/null | head -n1 || true)
    if [ -n "$question" ]; then
      xdotool windowfocus --sync "$question" 2>/dev/null || true
      xdotool key n
      sleep 0.5
    fi
    sleep 0.1
  done
  screenshot "$OUT_DIR/wine-close-failed.png"
  echo "the program did not end on Alt+F4"
  return 1
}

step "a Wine prefix of the test's own, with a CJK font from Debian in its fonts folder"
start_x_server
"$here/tests/wine/start-wine.sh"
font=$(fc-match -f '%{file}' 'WenQuanYi Micro Hei')
cp "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
unzip -q "$ZIP" -d "$E2E_HOME/unzipped"
exe=$(find "$E2E_HOME/unzipped" -name Project1.exe)
PROGRAM=$wine

step "the console"
"$wine" "$exe" --version >"$E2E_HOME/version.txt" 2>&1 </dev/null
grep -Eq '^Project1 [0-9]+\.[0-9]+\.[0-9]+' "$E2E_HOME/version.txt" ||
  { echo "--version printed:"; cat "$E2E_HOME/version.txt"; exit 1; }
"$wine" "$exe" --help >"$E2E_HOME/help.txt" 2>&1 </dev/null
grep -q "澜珀-传感器实时监测软件" "$E2E_HOME/help.txt" &&
  grep -q "Publishing to an MQTT broker (--publish, --mqtt-...) is not part of the program for Windows" "$E2E_HOME/help.txt" ||
  { echo "--help printed:"; cat "$E2E_HOME/help.txt"; exit 1; }
status=0
"$wine" "$exe" --no-window --port COM0 --period 0.1 --publish mqtt://127.0.0.1/readings \
  >"$E2E_HOME/refused.txt" 2>&1 </dev/null || status=$?
[ "$status" -eq 2 ] && grep -q "is not part of the program for Windows" "$E2E_HOME/refused.txt" ||
  { echo "--publish gave exit code $status and printed:"; cat "$E2E_HOME/refused.txt"; exit 1; }

step "COM0 typed and clicked, saved through the real dialog"
PROGRAM_OPTIONS=("$exe")
start_program
# shellcheck disable=SC2086
type_into $EDIT1_AT "COM0"
# shellcheck disable=SC2086
type_into $EDIT2_AT "0.1"
# shellcheck disable=SC2086
click_at $BUTTON2_AT
sleep 3
screenshot "$OUT_DIR/wine-window-com0.png"
saved=$OUT_DIR/wine-com0.csv
save_log_as "$saved"
check_simulated_log "$saved"
[ "$COUNT" -ge 10 ] || { echo "only $COUNT readings in 3 s at 0.1 s"; exit 1; }
close_window # simulated readings go on until the window closes: it asks, and is told No
echo "$COUNT simulated readings saved"

step "a Modbus slave behind COM5 at 0.02 s, the program killed and started again"
sensor_out=$E2E_HOME/sensor.out
# shellcheck disable=SC2046
start_sensor "$PEERS_DIR/modbus_sensor" "$sensor_out" $(seq 1 5000)
ln -sfn "$SENSOR_DEVICE" "$WINEPREFIX/dosdevices/com5"
PROGRAM_OPTIONS=("$exe" --port COM5 --period 0.02 --start)
start_program
sleep 4
screenshot "$OUT_DIR/wine-window-com5.png"
kill_program_then_sensor "$sensor_out"
answered=$ANSWERED
[ "${answered:-0}" -ge 50 ] || { echo "only ${answered:-0} requests answered in 4 s at 0.02 s"; exit 1; }
PROGRAM_OPTIONS=("$exe")
start_program
wait_for_dialog "Project1"
screenshot "$OUT_DIR/wine-restore-question.png"
xdotool windowactivate --sync "$DIALOG" 2>/dev/null || xdotool windowfocus --sync "$DIALOG"
xdotool key Return
sleep 2
restored=$OUT_DIR/wine-com5-restored.csv
save_log_as "$restored"
check_restored_after_kill "$restored" "$answered"
echo "killed after $answered answers at 0.02 s; $COUNT readings restored in order and saved"
# shellcheck disable=SC2086
click_at $SPEEDBUTTON2_AT # 打开文件: the log is saved, so it asks nothing first
answer_file_dialog "$restored"
sleep 2
again=$OUT_DIR/wine-com5-reopened.csv
save_log_as "$again"
cmp "$restored" "$again" || { echo "the log opened again and saved differs from the one opened"; exit 1; }
close_window
echo "the saved log opened through the real dialog and saved again alike"

step "the setup program, silently; the installed program with and without its window"
"$wine" "$SETUP" /S </dev/null
installed="$WINEPREFIX/drive_c/Program Files/SensorMonitor"
[ -f "$installed/Project1.exe" ] || { echo "nothing installed in $installed"; exit 1; }
[ -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/澜珀-传感器实时监测软件.lnk" ] ||
  { echo "no Start-menu entry"; exit 1; }
PROGRAM_OPTIONS=('C:\Program Files\SensorMonitor\Project1.exe' --port COM0 --period 0.1 --start)
start_program
sleep 2
screenshot "$OUT_DIR/wine-installed-window.png"
close_window
# Ended as Task Manager ends it: a run with no window and no console hears no Ctrl+C.
headless=$E2E_HOME/headless.csv
timeout -k 5 4 "$wine" 'C:\Program Files\SensorMonitor\Project1.exe' --no-window --port COM0 \
  --period 0.05 --log "$(windows_path "$headless")" </dev/null >/dev/null 2>&1 || true
check_simulated_log "$headless"
[ "$COUNT" -ge 10 ] || { echo "the installed program logged only $COUNT readings without its window"; exit 1; }
"$wine" 'C:\Program Files\SensorMonitor\uninstall.exe' /S </dev/null
for _ in $(seq 1 100); do
  [ -e "$installed" ] || break
  sleep 0.1
done
[ ! -e "$installed" ] || { echo "the uninstaller left:"; find "$installed"; exit 1; }
echo "installed, polled with and without the window, uninstalled"
