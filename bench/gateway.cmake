# The gateway's Modbus TCP framing over megabytes of stray frames, beside the way before, which
# erased frame by frame (GatewayFramingBaseline).
add_executable(gateway_framing_bench
  ${CMAKE_CURRENT_LIST_DIR}/gateway_framing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GatewayFramingBaseline.cpp)
target_link_libraries(gateway_framing_bench PRIVATE gateway protocol benchmark::benchmark_main)
target_include_directories(gateway_framing_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(gateway_framing_bench PRIVATE ${PROJECT_WARNINGS})
