#!/usr/bin/env bash
# Checks the package built and unpacked by build_package.sh as a user's system would.
# Usage: check_package.sh <check> <work-dir> <version file>
#   layout        the files where Debian and the freedesktop conventions put them, one ID for
#                 the entry, the component and the icon, the version and the dependencies
#   desktop-entry desktop-file-validate passes
#   metainfo      appstreamcli validate --no-net passes, and the component launches the entry
#   lintian       lintian reports neither errors nor warnings
set -euo pipefail
check=$1
work=$2
version=$(head -n1 "$3")
root="$work/root"
deb=$(find "$work/deb" -maxdepth 1 -name '*.deb' -print -quit)
[ -n "$deb" ] || { echo "no package in $work/deb: the packaging.build fixture failed"; exit 1; }

fail() { echo "$*"; exit 1; }

# The one desktop entry; its name without .desktop is the ID everything else shares.
desktop_entry() {
  local entries=("$root"/usr/share/applications/*.desktop)
  [ ${#entries[@]} -eq 1 ] && [ -f "${entries[0]}" ] || fail "expected one desktop entry: ${entries[*]}"
  echo "${entries[0]}"
}

case "$check" in
layout)
  entry=$(desktop_entry)
  id=$(basename "$entry" .desktop)
  [ "$(readlink "$root/usr/bin/sensor-monitor")" = ../lib/sensor-monitor/Project1 ] ||
    fail "usr/bin/sensor-monitor is not a relative link to the program"
  [ -x "$root/usr/lib/sensor-monitor/Project1" ] || fail "no program at usr/lib/sensor-monitor/Project1"
  file "$root/usr/lib/sensor-monitor/Project1" | grep -q 'ELF.*stripped' ||
    fail "the program is not a stripped ELF file"
  grep -qx "Icon=$id" "$entry" || fail "the entry's icon is not named $id"
  grep -qx "Exec=sensor-monitor" "$entry" || fail "the entry does not start sensor-monitor"
  grep -qx "Name\[zh_CN\]=澜珀-传感器实时监测软件" "$entry" || fail "no Chinese name as the window's title"
  [ -f "$root/usr/share/metainfo/$id.metainfo.xml" ] || fail "no metainfo named $id"
  for side in 16 32 48 64 128 256; do
    icon="$root/usr/share/icons/hicolor/${side}x${side}/apps/$id.png"
    [ "$(identify -format '%wx%h %[channels]' "$icon" 2>/dev/null)" = "${side}x${side} srgba" ] ||
      fail "$icon is not a ${side}x${side} picture with transparency"
  done
  svg="$root/usr/share/icons/hicolor/scalable/apps/$id.svg"
  grep -q '<svg' "$svg" || fail "no scalable icon at $svg"
  unit="$root/lib/systemd/system/sensor-monitor@.service"
  [ -f "$unit" ] || unit="$root/usr/lib/systemd/system/sensor-monitor@.service"
  [ -f "$root/usr/share/doc/sensor-monitor/examples/line1.conf" ] || fail "no example settings"
  [ -f "$root/usr/share/doc/sensor-monitor/examples/logrotate" ] || fail "no logrotate snippet"
  grep -q '^ExecStart=/usr/bin/sensor-monitor --no-window ' "$unit" ||
    fail "no service that runs the command with no window"
  "$(dirname "$0")/service_unit.sh" "$unit" >/dev/null || fail "the service template does not pass"

  man_page="$root/usr/share/man/man1/sensor-monitor.1.gz"
  MANWIDTH=80 man -l "$man_page" 2>&1 | grep -q -- '--version' || fail "the man page does not render"
  [ "$(dpkg-deb -f "$deb" Package)" = sensor-monitor ] || fail "the package is not sensor-monitor"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
  depends=$(dpkg-deb -f "$deb" Depends)
  for needed in libqt6widgets6 libqt6core6 libc6 qt6-qpa-plugins "fonts-wqy-microhei | fonts-noto-cjk"; do
    [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
  done
  zcat "$root/usr/share/doc/sensor-monitor/changelog.gz" | head -n1 | grep -qF "($version)" ||
    fail "the changelog's entry is not for $version"
  echo "layout, names, version and dependencies as expected: $(basename "$deb")"
  ;;
desktop-entry)
  entry=$(desktop_entry)
  desktop-file-validate "$entry"
  echo "desktop-file-validate passes: $entry"
  ;;
metainfo)
  entry=$(desktop_entry)
  id=$(basename "$entry" .desktop)
  metainfo="$root/usr/share/metainfo/$id.metainfo.xml"
  appstreamcli validate --no-net "$metainfo"
  grep -q "<id>$id</id>" "$metainfo" || fail "the component's ID is not $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the component does not launch $id.desktop"
  ;;
lintian)
  # Lintian refuses nothing as root, but says so on stderr; its findings go to stdout.
  lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" 2>/dev/null
  echo "lintian: no errors, no warnings"
  ;;
*)
  fail "unknown check '$check'"
  ;;
esac
