add_executable(bench_app_startup ${CMAKE_CURRENT_LIST_DIR}/app_startup.cpp)
target_link_libraries(bench_app_startup PRIVATE appcore benchmark::benchmark)
target_compile_options(bench_app_startup PRIVATE ${PROJECT_WARNINGS})

# One good tick against the window's real readouts, chart and log.
add_executable(bench_window_tick ${CMAKE_CURRENT_LIST_DIR}/window_tick.cpp)
target_link_libraries(bench_window_tick PRIVATE appcore peers benchmark::benchmark)
target_compile_options(bench_window_tick PRIVATE ${PROJECT_WARNINGS})

# The real window polling simulated readings at a given period: readings per second, CPU per
# reading and paints per second (a plain program: it runs for a set time).
add_executable(window_rate ${CMAKE_CURRENT_LIST_DIR}/window_rate.cpp)
target_link_libraries(window_rate PRIVATE appcore)
target_compile_options(window_rate PRIVATE ${PROJECT_WARNINGS})
# The same with a large log opened and one character typed in it: readings in each second.
add_executable(window_edit_rate ${CMAKE_CURRENT_LIST_DIR}/window_edit_rate.cpp)
target_link_libraries(window_edit_rate PRIVATE appcore)
target_compile_options(window_edit_rate PRIVATE ${PROJECT_WARNINGS})
