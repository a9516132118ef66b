# Shared by the Wine scripts here: where Wine is, and the prefix they work in.
# Debian's wine64 package puts its programs here, outside the PATH.
wine_dir=${WINE_DIR:-/usr/lib/wine}
wine=$wine_dir/wine64
wineserver=$wine_dir/wineserver
: "${WINEPREFIX:?WINEPREFIX must name the prefix to use}"
export WINEPREFIX WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
