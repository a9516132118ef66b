# The log view's benchmarks: opening a large log into it, and appending to it.
# Run with QT_QPA_PLATFORM=offscreen; figures and how to read them are in logview.md.
foreach(name IN ITEMS open append)
  add_executable(bench_logview_${name}
    ${CMAKE_CURRENT_LIST_DIR}/logview_${name}.cpp
    ${CMAKE_CURRENT_LIST_DIR}/datalog_support.h
    ${CMAKE_CURRENT_LIST_DIR}/../app/LogView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../app/LogViewText.cpp)
  target_include_directories(bench_logview_${name} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../app)
  target_link_libraries(bench_logview_${name} PRIVATE datalog Qt6::Widgets benchmark::benchmark)
  target_compile_options(bench_logview_${name} PRIVATE ${PROJECT_WARNINGS})
endforeach()
