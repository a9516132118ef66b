# Cross build for 64-bit Windows with Debian's mingw-w64, against the Qt for Windows that
# scripts/windows-qt builds into a cache:
#   cmake -S . -B build/windows-qt -G Ninja --toolchain cmake/mingw-w64-qt.cmake
# WINDOWS_QT_PREFIX names that Qt when it is not in the default place; Qt's own tools (moc, rcc,
# uic) are Debian's, of the same version, since the Windows ones cannot run here.
# Unlike cmake/mingw-w64.cmake nothing is linked statically: Qt's DLLs use the compiler's
# runtime DLLs (libstdc++-6, libgcc_s_seh-1, libwinpthread-1), and one copy of it must be shared
# by all, so those three ship beside the program.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

if(DEFINED ENV{WINDOWS_QT_PREFIX})
  set(windows_qt_default "$ENV{WINDOWS_QT_PREFIX}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(windows_qt_default "$ENV{XDG_CACHE_HOME}/sensor-monitor/qt-6.4.2-mingw64")
else()
  set(windows_qt_default "$ENV{HOME}/.cache/sensor-monitor/qt-6.4.2-mingw64")
endif()
set(WINDOWS_QT_PREFIX "${windows_qt_default}" CACHE PATH "Qt for Windows built by scripts/windows-qt")
# The toolchain file is read again for every try_compile, where the cache is not yet known.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES WINDOWS_QT_PREFIX)

set(CMAKE_PREFIX_PATH "${WINDOWS_QT_PREFIX}")
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# Libraries, headers and packages only from mingw-w64 and the Qt for Windows, never the host's;
# programs only from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE} "${WINDOWS_QT_PREFIX}")
# pkg-config too: the host's .pc files would hand Linux libraries to the Windows link.
set(ENV{PKG_CONFIG_LIBDIR} "${WINDOWS_QT_PREFIX}/lib/pkgconfig:/usr/${MINGW_TRIPLE}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
