#!/usr/bin/env bash
# --help, --version and an unknown option answer with no display at all: no DISPLAY, no
# WAYLAND_DISPLAY, no Qt platform chosen. Each prints where it should, ends with its code, and
# does not hang.
# Usage: command_line.sh <program> <version file>
set -euo pipefail
program=$1
version=$(head -n1 "$2")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Runs the program without a display; sets status, and leaves its output in $out/stdout and
# $out/stderr.
run() {
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$program" "$@" \
    >"$out/stdout" 2>"$out/stderr" </dev/null || status=$?
}
fail() {
  echo "$program $*"
  echo "--- stdout:"; cat "$out/stdout"
  echo "--- stderr:"; cat "$out/stderr"
  exit 1
}

name=$(basename "$program")
for option in --help -h; do
  run "$option"
  [ "$status" -eq 0 ] || fail "$option: exit $status"
  [ "$(head -n1 "$out/stdout")" = "Usage: $name [options]" ] || fail "$option: no usage line"
  grep -q -- '--version' "$out/stdout" || fail "$option: --version not listed"
  [ ! -s "$out/stderr" ] || fail "$option: wrote to stderr"
done

for option in --version -v; do
  run "$option"
  [ "$status" -eq 0 ] || fail "$option: exit $status"
  [ "$(cat "$out/stdout")" = "Project1 $version" ] || fail "$option: expected 'Project1 $version'"
  [ ! -s "$out/stderr" ] || fail "$option: wrote to stderr"
done

run --no-such-option
[ "$status" -eq 2 ] || fail "--no-such-option: exit $status, expected 2"
grep -q "Unknown option 'no-such-option'" "$out/stderr" || fail "--no-such-option: no clear error"
grep -q -- "--help" "$out/stderr" || fail "--no-such-option: does not point to --help"
[ ! -s "$out/stdout" ] || fail "--no-such-option: wrote to stdout"
echo "--help, --version and an unknown option answered without a display"
