# The data log's benchmarks: opening and replotting a large log, and appending to one, with
# the stock text box (MemoLogText, the baseline) the log view is compared against.
# Run with QT_QPA_PLATFORM=offscreen; figures and how to read them are in datalog.md.
add_library(memolog_baseline STATIC ${CMAKE_CURRENT_LIST_DIR}/MemoLogText.cpp)
target_link_libraries(memolog_baseline PUBLIC datalog Qt6::Widgets)
target_compile_options(memolog_baseline PRIVATE ${PROJECT_WARNINGS})

foreach(name IN ITEMS open append)
  add_executable(bench_datalog_${name}
    ${CMAKE_CURRENT_LIST_DIR}/datalog_${name}.cpp
    ${CMAKE_CURRENT_LIST_DIR}/datalog_support.h)
  target_link_libraries(bench_datalog_${name} PRIVATE memolog_baseline appcore datalog_testsupport
                        benchmark::benchmark)
  target_compile_options(bench_datalog_${name} PRIVATE ${PROJECT_WARNINGS})
endforeach()

# The journal of the log: a restore against an open, and a soak of the window's real targets.
add_executable(bench_journal ${CMAKE_CURRENT_LIST_DIR}/journal.cpp)
target_link_libraries(bench_journal PRIVATE appcore datalog_testsupport benchmark::benchmark)
target_compile_options(bench_journal PRIVATE ${PROJECT_WARNINGS})
# An edit's and a flush's cost on the window's thread, the way before beside the way now.
add_executable(bench_journal_edit ${CMAKE_CURRENT_LIST_DIR}/journal_edit.cpp)
target_link_libraries(bench_journal_edit PRIVATE appcore datalog_testsupport benchmark::benchmark)
target_compile_options(bench_journal_edit PRIVATE ${PROJECT_WARNINGS})
