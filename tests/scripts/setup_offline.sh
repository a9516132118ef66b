#!/usr/bin/env bash
# On a machine that has every package, scripts/setup must neither install nor ask for root:
# apt-get, apt and sudo stand first on the PATH here, and fail loudly if called. It still
# configures and builds the one small target asked for.
set -euo pipefail
repo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/bin"
for tool in apt-get apt sudo; do
  printf '#!/bin/sh\necho "%s was called: $*" >>"%s/calls"\nexit 1\n' "$tool" "$work" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done

PATH="$work/bin:$PATH" "$repo/scripts/setup" "$work/build" --target protocol \
  -DBUILD_TESTING=OFF >"$work/out" 2>&1 || { cat "$work/out"; [ -f "$work/calls" ] && cat "$work/calls"; exit 1; }
[ ! -f "$work/calls" ] || { echo "setup called the package tools:"; cat "$work/calls"; exit 1; }
[ -f "$work/build/protocol/libprotocol.a" ] || { echo "the target was not built"; exit 1; }
[ ! -f "$work/build/app/Project1" ] || { echo "more than the target was built"; exit 1; }
echo "configured and built one target without apt or sudo"
