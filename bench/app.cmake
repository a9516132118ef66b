add_executable(bench_app_startup ${CMAKE_CURRENT_LIST_DIR}/app_startup.cpp)
target_link_libraries(bench_app_startup PRIVATE appcore benchmark::benchmark)
target_compile_options(bench_app_startup PRIVATE ${PROJECT_WARNINGS})

# One good tick against the window's real readouts, chart and log.
add_executable(bench_window_tick ${CMAKE_CURRENT_LIST_DIR}/window_tick.cpp)
target_link_libraries(bench_window_tick PRIVATE appcore peers benchmark::benchmark)
target_compile_options(bench_window_tick PRIVATE ${PROJECT_WARNINGS})
