# The acquisition cycle: CPU of one good tick against the readings already held, and
# the polling rate reached against a Modbus slave on a pseudo-terminal.
add_executable(acquisition_tick_bench acquisition_tick.cpp)
target_link_libraries(acquisition_tick_bench PRIVATE acquisition peers benchmark::benchmark_main)
target_include_directories(acquisition_tick_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(acquisition_tick_bench PRIVATE ${PROJECT_WARNINGS})

add_executable(acquisition_polling acquisition_polling.cpp)
target_link_libraries(acquisition_polling PRIVATE session peers Qt6::Core)
target_compile_options(acquisition_polling PRIVATE ${PROJECT_WARNINGS})
