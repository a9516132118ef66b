#!/usr/bin/env bash
# Runs a Windows program under Wine in $WINEPREFIX, for at most WINE_RUN_LIMIT seconds (120 by
# default), so that a Wine that misbehaves fails the test instead of hanging it.
# Usage: run-under-wine.sh program.exe [arguments...]
set -euo pipefail
. "$(dirname "$0")/wine.sh"
exec timeout -k 10 "${WINE_RUN_LIMIT:-120}" "$wine" "$@" </dev/null
