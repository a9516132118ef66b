# Opening and saving a 10M-line log in the real window, against gnuplot and against the way it
# was done before. Run with QT_QPA_PLATFORM=offscreen; figures and how to read them are in open.md.
add_executable(bench_open ${CMAKE_CURRENT_LIST_DIR}/open.cpp)
target_link_libraries(bench_open PRIVATE appcore datalog_testsupport benchmark::benchmark)
target_compile_options(bench_open PRIVATE ${PROJECT_WARNINGS})
