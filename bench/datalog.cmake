# The data log's benchmarks: opening and replotting a large log, and appending to one.
# Run with QT_QPA_PLATFORM=offscreen; figures and how to read them are in datalog.md.
foreach(name IN ITEMS open append)
  add_executable(bench_datalog_${name}
    ${CMAKE_CURRENT_LIST_DIR}/datalog_${name}.cpp
    ${CMAKE_CURRENT_LIST_DIR}/datalog_support.h
    ${PROJECT_SOURCE_DIR}/app/MemoLogText.cpp)
  target_include_directories(bench_datalog_${name} PRIVATE ${PROJECT_SOURCE_DIR}/app)
  target_link_libraries(bench_datalog_${name} PRIVATE datalog Qt6::Widgets benchmark::benchmark)
  target_compile_options(bench_datalog_${name} PRIVATE ${PROJECT_WARNINGS})
endforeach()
