# Cross build for 64-bit Windows with Debian's mingw-w64 (package g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build/mingw -G Ninja --toolchain cmake/mingw-w64.cmake
# The posix flavour of the compiler, whose C++ threads the peers' library and GoogleTest need.
# libgcc, libstdc++ and winpthread are linked in statically, so that the programs run under Wine,
# or on Windows, without any DLL of the compiler's beside them. This builds the parts that need no
# Qt (QT_FREE_ONLY in CMakeLists.txt); cmake/mingw-w64-qt.cmake builds against Qt for Windows.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(QT_FREE_ONLY ON CACHE BOOL "Build only the parts that need no Qt")
