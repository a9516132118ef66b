# Shared by the end-to-end scripts: a private Xvfb server and helpers to drive the real
# program in it with synthetic input, as a person would.
# Needs: Xvfb, xdotool, xwininfo, import (ImageMagick).

# The program keeps its journal under the user's data folder: each script gets folders of its
# own, so no run ever finds another's unfinished one.
E2E_HOME=$(mktemp -d)
export XDG_DATA_HOME="$E2E_HOME/data" XDG_CONFIG_HOME="$E2E_HOME/config" XDG_RUNTIME_DIR="$E2E_HOME/runtime"
mkdir -p "$XDG_DATA_HOME" && mkdir -m 0700 -p "$XDG_RUNTIME_DIR"

start_x_server() {
  local fd_file
  fd_file=$(mktemp)
  # -displayfd picks a free display number and writes it once the server accepts clients.
  # -noreset: by default the server resets when its last client goes, and a program started
  # during that reset cannot connect (as a test's second start of the program once could not).
  Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -noreset 3>"$fd_file" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 1 200); do
    [ -s "$fd_file" ] && break
    sleep 0.05
  done
  [ -s "$fd_file" ] || { echo "Xvfb did not start"; return 1; }
  export DISPLAY=":$(head -n1 "$fd_file")"
  rm -f "$fd_file"
  unset WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb
}

# Ends a process, forcefully if it does not go within a few seconds.
end_process() {
  local pid=$1
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
}

# Starts the test sensor (a Modbus RTU slave on a pseudo-terminal) answering with the given
# register values in turn; it writes its device path, then how many requests it answered, to
# the file. Sets SENSOR_PID and SENSOR_DEVICE.
start_sensor() {
  local sensor=$1 out=$2
  shift 2
  rm -f "$out" # a stale copy would be read before the sensor writes its own
  "$sensor" "$@" >"$out" &
  SENSOR_PID=$!
  for _ in $(seq 1 100); do
    [ -s "$out" ] && break
    sleep 0.05
  done
  SENSOR_DEVICE=$(head -n1 "$out")
  [ -e "$SENSOR_DEVICE" ] || { echo "the sensor did not start"; return 1; }
}

stop_all() {
  [ -n "${SENSOR_PID:-}" ] && end_process "$SENSOR_PID"
  [ -n "${PROGRAM_PID:-}" ] && end_process "$PROGRAM_PID"
  [ -n "${XVFB_PID:-}" ] && end_process "$XVFB_PID"
  rm -rf "$E2E_HOME"
  return 0
}

# The program's visible window titled as the main window is, by its UTF-8 title: the legacy
# title property that `xdotool search --name` reads is only ASCII where the C library has no
# such locale compiled.
main_window_of() {
  local window
  for window in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    xprop -id "$window" _NET_WM_NAME 2>/dev/null | grep -q '"澜珀-传感器实时监测软件"' && {
      echo "$window"; return 0; }
  done
  return 0
}

# Starts the program (with the options in the array PROGRAM_OPTIONS, and the environment settings
# in PROGRAM_ENVIRONMENT, if set) and waits until its main window is mapped; sets WINDOW.
start_program() {
  env ${PROGRAM_ENVIRONMENT[@]+"${PROGRAM_ENVIRONMENT[@]}"} \
    "$PROGRAM" ${PROGRAM_OPTIONS[@]+"${PROGRAM_OPTIONS[@]}"} &
  PROGRAM_PID=$!
  WINDOW=""
  for _ in $(seq 1 300); do
    WINDOW=$(main_window_of "$PROGRAM_PID")
    [ -n "$WINDOW" ] && break
    sleep 0.1
  done
  [ -n "$WINDOW" ] || { echo "main window did not appear"; return 1; }
  # Let the first paint finish before anyone looks at the screen.
  sleep 0.5
}

# Clicks at a point given in the main window's client coordinates.
click_at() {
  xdotool mousemove --window "$WINDOW" "$1" "$2" click 1
  sleep 0.2
}

# Replaces the text of the line edit at the given point.
type_into() {
  click_at "$1" "$2"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$3"
}

screenshot() {
  import -window root "$1"
}

# Waits for a window whose title matches, other than the main window; sets DIALOG.
wait_for_dialog() {
  DIALOG=""
  for _ in $(seq 1 100); do
    DIALOG=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -v "^$WINDOW\$" | head -n1 || true)
    [ -n "$DIALOG" ] && return 0
    sleep 0.1
  done
  echo "no dialog titled '$1' appeared"
  return 1
}

# Where the controls sit, in the main window's client coordinates: EDIT1_AT, BUTTON2_AT, ...
# written by the build from the layout's own numbers.
# shellcheck disable=SC1090
. "${E2E_CONTROLS:?the build writes the controls positions file}"

# A path as the program's file dialogs take it typed (a Windows program under Wine knows the
# machine's files by another name).
path_as_typed() {
  echo "$1"
}

# Answers the file dialog the program just opened, its one window besides the main window, with
# a path, as typed; sets DIALOG.
answer_file_dialog() {
  DIALOG=""
  for _ in $(seq 1 100); do
    DIALOG=$(xdotool search --onlyvisible --pid "$PROGRAM_PID" 2>/dev/null | grep -v "^$WINDOW\$" | head -n1 || true)
    [ -n "$DIALOG" ] && break
    sleep 0.1
  done
  [ -n "$DIALOG" ] || { echo "no file dialog appeared"; return 1; }
  sleep "${DIALOG_SETTLE_SECONDS:-0.5}" # until it takes keys
  xdotool windowactivate --sync "$DIALOG" 2>/dev/null || xdotool windowfocus --sync "$DIALOG"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 10 "$(path_as_typed "$1")"
  xdotool key Return
}

# Presses 保存文件 and answers the real save dialog with a typed path.
save_log_as() {
  local path=$1
  rm -f "$path"
  # shellcheck disable=SC2086
  click_at $SPEEDBUTTON1_AT
  answer_file_dialog "$path"
  for _ in $(seq 1 100); do
    [ -s "$path" ] && sleep 0.5 && return 0 # and the dialog gone
    sleep 0.1
  done
  screenshot "$OUT_DIR/save-failed.png"
  echo "the log was not saved to $path"
  return 1
}

# Kills the program outright, as a crash or a power cut would, then ends the sensor; sets
# ANSWERED to the requests the sensor answered (the second line of its output file).
kill_program_then_sensor() {
  kill -9 "$PROGRAM_PID"
  wait "$PROGRAM_PID" 2>/dev/null || true
  PROGRAM_PID=""
  end_process "$SENSOR_PID"
  wait "$SENSOR_PID" 2>/dev/null || true
  SENSOR_PID=""
  ANSWERED=$(sed -n 2p "$1")
}

# Checks that a saved log holds the readings 1.0, 2.0, 3.0, ... in order with no gap, each
# behind a time, as a sensor counting up answers them; sets COUNT to the number of lines.
check_counting_log() {
  local line want
  COUNT=0
  while IFS= read -r line; do
    line=${line%$'\r'}
    want=$((COUNT + 1))
    [[ "$line" =~ ^[0-2][0-9]:[0-5][0-9]:[0-5][0-9],${want}\.0$ ]] || {
      echo "line $want is '$line', expected a time and $want.0"; return 1; }
    COUNT=$want
  done <"$1"
}

# Checks that a log saved after a kill and a restore holds every reading the sensor answered
# before the kill (at most the one in flight missing) in order; sets COUNT.
check_restored_after_kill() { # <log> <answered>
  check_counting_log "$1" || return 1
  [ "$COUNT" -ge $(($2 - 1)) ] ||
    { echo "restored $COUNT readings, the sensor answered $2 before the kill"; return 1; }
}

# Checks that a saved log holds the simulated readings in their fixed order (20.1, 28.1, 22.1,
# 23.1, 23.1, ...), each behind a time; sets COUNT to the number of lines.
# The generator: state = state * 134775813 + 1 (mod 2^32), draw = high half of state * 10.
# Each reading makes two draws and shows, plots and logs the first.
# $2, where given, is the decimal separator the log was written with ('.' unless given).
check_simulated_log() {
  local state=0 drawn value line separator=${2:-.}
  draw() {
    state=$(( (state * 134775813 + 1) & 0xFFFFFFFF ))
    drawn=$(( (state * 10) >> 32 ))
  }
  COUNT=0
  while IFS= read -r line; do
    line=${line%$'\r'}
    draw; value=$(( 20 + drawn ))
    draw
    [[ "$line" =~ ^[0-2][0-9]:[0-5][0-9]:[0-5][0-9],${value}[${separator}]1$ ]] || {
      echo "line $((COUNT + 1)) is '$line', expected a time and ${value}${separator}1"; return 1; }
    COUNT=$((COUNT + 1))
  done < "$1"
}
