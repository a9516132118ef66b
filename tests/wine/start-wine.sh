#!/usr/bin/env bash
# Makes the Wine prefix if it is not there yet (the first start takes tens of seconds; later ones
# reuse it) and starts one wineserver that stays up until stop-wine.sh, so that every test
# program after it starts in a fraction of a second.
set -euo pipefail
. "$(dirname "$0")/wine.sh"

[ -x "$wine" ] || { echo "no Wine at $wine (Debian package wine64)"; exit 1; }
mkdir -p "$WINEPREFIX"
# A server left by an earlier run that was killed would serve a stale prefix.
timeout 20 "$wineserver" -k 2>/dev/null || true
# Its stderr goes to a file: when a pseudo-terminal that a test opened is hung up, the server
# gets a SIGHUP and dumps its objects there.
"$wineserver" -p >"$WINEPREFIX/wineserver.log" 2>&1 </dev/null
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "making the Wine prefix $WINEPREFIX"
  timeout 240 "$wine" wineboot --init >"$WINEPREFIX/wineboot.log" 2>&1 ||
    { echo "wineboot failed:"; tail -20 "$WINEPREFIX/wineboot.log"; exit 1; }
fi
# Proves that a program runs. Every Wine process that stays up after this script (the server,
# the prefix's services) writes to the logs here, never to the test runner's output, which it
# would otherwise keep open.
timeout 60 "$wine" cmd /c exit 0 </dev/null >>"$WINEPREFIX/wineboot.log" 2>&1 ||
  { echo "Wine does not run a program:"; tail -20 "$WINEPREFIX/wineboot.log"; exit 1; }
echo "Wine $("$wine" --version) ready in $WINEPREFIX"
