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
  Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$fd_file" >/dev/null 2>&1 &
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

stop_all() {
  [ -n "${PROGRAM_PID:-}" ] && end_process "$PROGRAM_PID"
  [ -n "${XVFB_PID:-}" ] && end_process "$XVFB_PID"
  rm -rf "$E2E_HOME"
  return 0
}

# Starts the program (with the options in the array PROGRAM_OPTIONS, if set) and waits until its
# main window is mapped; sets WINDOW.
start_program() {
  "$PROGRAM" ${PROGRAM_OPTIONS[@]+"${PROGRAM_OPTIONS[@]}"} &
  PROGRAM_PID=$!
  WINDOW=$(timeout 30 xdotool search --sync --onlyvisible --name '澜珀-传感器实时监测软件' | head -n1)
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

# Presses 保存文件 and answers the real save dialog with a typed path.
save_log_as() {
  local path=$1
  # shellcheck disable=SC2086
  click_at $SPEEDBUTTON1_AT
  DIALOG=""
  for _ in $(seq 1 100); do
    DIALOG=$(xdotool search --onlyvisible --pid "$PROGRAM_PID" 2>/dev/null | grep -v "^$WINDOW\$" | head -n1 || true)
    [ -n "$DIALOG" ] && break
    sleep 0.1
  done
  [ -n "$DIALOG" ] || { echo "the save dialog did not appear"; return 1; }
  sleep 0.5
  xdotool windowactivate --sync "$DIALOG" 2>/dev/null || xdotool windowfocus --sync "$DIALOG"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 10 "$path"
  xdotool key Return
  for _ in $(seq 1 100); do
    [ -s "$path" ] && return 0
    sleep 0.1
  done
  echo "the log was not saved to $path"
  return 1
}
