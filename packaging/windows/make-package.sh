#!/usr/bin/env bash
# Builds the Windows program against the Qt for Windows that scripts/windows-qt makes (building
# that first where it is missing: about an hour) and packs it twice, printing both paths:
#   build/package/sensor-monitor-<version>-win64.zip        unzip anywhere and run Project1.exe
#   build/package/sensor-monitor-<version>-win64-setup.exe  the installer (NSIS)
# Usage: scripts/package --windows
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
triple=x86_64-w64-mingw32
qt_prefix=${WINDOWS_QT_PREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/sensor-monitor/qt-6.4.2-mingw64}
build=$here/build/windows-qt
out=$here/build/package
# The compiler's runtime, which Qt's DLLs and the program share: one copy beside the program.
runtime_dirs=(/usr/lib/gcc/$triple/12-posix /usr/$triple/lib)

WINDOWS_QT_PREFIX=$qt_prefix "$here/scripts/windows-qt" >&2

# The icon: the program's own artwork, drawn by the native build at each size the window uses.
"$here/scripts/setup" "$here/build/release" --target program_icons -DCMAKE_BUILD_TYPE=Release >&2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
QT_QPA_PLATFORM=offscreen "$here/build/release/packaging/program_icons" "$work/icons"
mkdir -p "$build"
mapfile -t pictures < <(find "$work/icons" -name '*.png' | sort -V)
convert "${pictures[@]}" "$build/sensor-monitor.ico"

cmake -S "$here" -B "$build" -G Ninja --toolchain "$here/cmake/mingw-w64-qt.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DWINDOWS_QT_PREFIX="$qt_prefix" \
  -DPROGRAM_ICON_ICO="$build/sensor-monitor.ico" >&2
cmake --build "$build" --target Project1 >&2
version=$(cat "$build/program-version.txt")
name=sensor-monitor-$version-win64
stage=$out/windows/$name
rm -rf "$out/windows"
mkdir -p "$stage"

# The DLL named `$1` from Qt's or the compiler's folders, or nothing for one of Windows' own.
find_dll() {
  local dir found
  for dir in "$qt_prefix/bin" "${runtime_dirs[@]}"; do
    found=$(find "$dir" -maxdepth 1 -iname "$1" -print -quit 2>/dev/null)
    if [ -n "$found" ]; then
      echo "$found"
      return
    fi
  done
}
# Copies every DLL that `$1` imports, and theirs in turn, beside the program.
copy_imports() {
  local dll path
  for dll in $($triple-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'); do
    [ -e "$stage/$dll" ] && continue
    path=$(find_dll "$dll")
    [ -n "$path" ] || continue
    cp "$path" "$stage/$dll"
    copy_imports "$stage/$dll"
  done
}

cp "$build/app/Project1.exe" "$stage/"
$triple-strip "$stage/Project1.exe"
# The plugins Qt loads at run time, in the folders beside the program where Qt looks first:
# the windows platform, the native style, printing, and the image formats the program reads
# and writes beyond Qt's built-in BMP and PNG.
plugins=(platforms/qwindows.dll imageformats/qjpeg.dll imageformats/qsvg.dll
         iconengines/qsvgicon.dll)
for folder in styles printsupport; do
  for plugin in "$qt_prefix/plugins/$folder"/*.dll; do
    [ -e "$plugin" ] && plugins+=("$folder/$(basename "$plugin")")
  done
done
for plugin in "${plugins[@]}"; do
  mkdir -p "$stage/$(dirname "$plugin")"
  cp "$qt_prefix/plugins/$plugin" "$stage/$plugin"
done
while IFS= read -r file; do
  copy_imports "$file"
done < <(find "$stage" -name '*.exe' -o -name '*.dll')
# Qt's own texts in Chinese (是 / 否 / 取消), as on Linux: Debian's, of the same Qt version.
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$stage/"
# What may be passed on of the libraries shipped beside the program, and on which terms: Debian's
# copyright files of the packages they were built from.
mkdir -p "$stage/licenses"
cp "$here/packaging/copyright" "$stage/licenses/sensor-monitor.txt"
cp /usr/share/doc/libqt6core6/copyright "$stage/licenses/qt6-base.txt"
cp /usr/share/doc/libqt6svg6/copyright "$stage/licenses/qt6-svg.txt"
cp /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright "$stage/licenses/gcc-runtime.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/licenses/mingw-w64-winpthreads.txt"

rm -f "$out"/sensor-monitor-*-win64.zip "$out"/sensor-monitor-*-win64-setup.exe
(cd "$out/windows" && zip -qr -X "../$name.zip" "$name")

# The installer's lists of files, made from the folder itself so that it installs what the zip
# holds and its uninstaller removes exactly that.
: >"$work/files.nsh"
: >"$work/unfiles.nsh"
while IFS= read -r relative; do
  windows_path=${relative//\//\\}
  folder=$(dirname "$relative")
  [ "$folder" = . ] && folder="" || folder="\\${folder//\//\\}"
  printf 'SetOutPath "$INSTDIR%s"\nFile "%s"\n' "$folder" "$stage/$relative" >>"$work/files.nsh"
  printf 'Delete "$INSTDIR\\%s"\n' "$windows_path" >>"$work/unfiles.nsh"
done < <(cd "$stage" && find . -type f -printf '%P\n' | sort)
while IFS= read -r folder; do
  printf 'RMDir "$INSTDIR\\%s"\n' "${folder//\//\\}" >>"$work/unfiles.nsh"
done < <(cd "$stage" && find . -mindepth 1 -type d -printf '%P\n' | sort -r)
makensis -V2 -INPUTCHARSET UTF8 \
  -DVERSION="$version" -DVERSION_NUMBERS="${version%%+*}" -DICON="$build/sensor-monitor.ico" \
  -DFILES="$work/files.nsh" -DUNFILES="$work/unfiles.nsh" -DOUT_FILE="$out/$name-setup.exe" \
  "$here/packaging/windows/installer.nsi" >&2

echo "$out/$name.zip"
echo "$out/$name-setup.exe"
