# Built for Windows only: the polling rate through the Win32 serial port, which needs neither Qt
# nor Google Benchmark (bench/windows.md; under Wine: bench/windows_polling.sh).
if(NOT WIN32)
  return()
endif()
add_executable(win32_polling win32_polling.cpp)
target_link_libraries(win32_polling PRIVATE acquisition_cycle winmm)
target_include_directories(win32_polling PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(win32_polling PRIVATE ${PROJECT_WARNINGS})
