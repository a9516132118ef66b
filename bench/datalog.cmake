# The data log's benchmarks: opening and replotting a large log, and appending to one, with
# the stock text box (MemoLogText) the log view is compared against.
# Run with QT_QPA_PLATFORM=offscreen; figures and how to read them are in datalog.md.
foreach(name IN ITEMS open append)
  add_executable(bench_datalog_${name}
    ${CMAKE_CURRENT_LIST_DIR}/datalog_${name}.cpp
    ${CMAKE_CURRENT_LIST_DIR}/datalog_support.h)
  target_link_libraries(bench_datalog_${name} PRIVATE appcore benchmark::benchmark)
  target_compile_options(bench_datalog_${name} PRIVATE ${PROJECT_WARNINGS})
endforeach()
