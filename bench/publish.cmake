# Publishing readings to MQTT: a reading recorded with and without publish(), the CPU at the
# polling pace (process and broker), and an hour's backlog queued and drained. They start their
# own Mosquitto on 127.0.0.1 (tests/publish); figures and how to read them are in publish.md.
foreach(name IN ITEMS publish_tick publish_pace publish_backlog publish_absent)
  add_executable(bench_${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/PublishBench.h)
  target_link_libraries(bench_${name} PRIVATE appcore publish publish_test_support)
  target_compile_options(bench_${name} PRIVATE ${PROJECT_WARNINGS})
endforeach()
target_link_libraries(bench_publish_tick PRIVATE benchmark::benchmark)
