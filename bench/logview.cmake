# The log view's benchmarks: opening a large log into it, and appending to it.
# Run with QT_QPA_PLATFORM=offscreen; figures and how to read them are in logview.md.
foreach(name IN ITEMS open append)
  add_executable(bench_logview_${name}
    ${CMAKE_CURRENT_LIST_DIR}/logview_${name}.cpp
    ${CMAKE_CURRENT_LIST_DIR}/datalog_support.h)
  target_link_libraries(bench_logview_${name} PRIVATE logview appcore datalog_testsupport
                        benchmark::benchmark)
  target_compile_options(bench_logview_${name} PRIVATE ${PROJECT_WARNINGS})
endforeach()
