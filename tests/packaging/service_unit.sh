#!/usr/bin/env bash
# The template unit as systemd reads it: it verifies as an instance, rates at most 3.0 on
# systemd-analyze's exposure scale, and keeps what an unattended plant relies on.
# Usage: service_unit.sh UNIT_FILE
set -euo pipefail
unit=${1:?unit file}
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v systemd-analyze >/dev/null || { echo "no systemd-analyze: skipped"; exit 0; }

grep -qx 'RestartPreventExitStatus=2' "$unit" || fail "a refused command line would restart forever"
grep -qx 'AssertPathExists=/etc/sensor-monitor/%i.conf' "$unit" ||
  fail "an instance without its settings would start"
grep -qx 'DevicePolicy=closed' "$unit" || fail "devices are not limited"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# An instance of it, as systemctl would load it; the program need not be installed here.
cp "$unit" "$work/sensor-monitor@line1.service"
said=$(systemd-analyze verify --man=no "$work/sensor-monitor@line1.service" 2>&1 || true)
problems=$(grep -v -e 'is not executable' -e 'not found' -e '^$' <<<"$said" || true)
[ -z "$problems" ] || fail "the unit does not verify: $problems"

report=$(systemd-analyze security --offline=yes "$work/sensor-monitor@line1.service" 2>&1)
score=$(sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p' <<<"$report")
[ -n "$score" ] || fail "no exposure score: $report"
echo "exposure: $score"
awk -v s="$score" 'BEGIN { exit !(s <= 3.0) }' || fail "exposure $score is above 3.0"
