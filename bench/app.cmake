add_executable(bench_app_startup ${CMAKE_CURRENT_LIST_DIR}/app_startup.cpp)
target_link_libraries(bench_app_startup PRIVATE appcore benchmark::benchmark)
target_compile_options(bench_app_startup PRIVATE ${PROJECT_WARNINGS})
