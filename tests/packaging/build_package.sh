#!/usr/bin/env bash
# Builds the package from the build the tests run in, as scripts/package does, and unpacks it
# into a root of its own as a user's system would lay it out.
# Usage: build_package.sh <build-dir> <work-dir>  (leaves <work-dir>/deb/*.deb and <work-dir>/root)
set -euo pipefail
build_dir=$1
work=$2

rm -rf "$work"
mkdir -p "$work/deb" "$work/root"
cpack --config "$build_dir/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
debs=("$work"/deb/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "expected one .deb, found: ${debs[*]}"; exit 1; }
dpkg-deb -x "${debs[0]}" "$work/root"
echo "built and unpacked ${debs[0]}"
