#!/usr/bin/env bash
# Shuts down the prefix's wineserver and every Wine process it serves, and waits for them.
set -uo pipefail
. "$(dirname "$0")/wine.sh"
timeout 30 "$wineserver" -k 2>/dev/null
timeout 30 "$wineserver" -w 2>/dev/null
exit 0
