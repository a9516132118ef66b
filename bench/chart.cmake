# The chart: every paint (zoomed out, a zoom box, scrolled, paused, tracking) and the memory
# a point costs against the points held, beside the old series and trace (ChartBaseline).
add_executable(chart_bench
  ${CMAKE_CURRENT_LIST_DIR}/chart_paint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChartBaseline.cpp)
target_link_libraries(chart_bench PRIVATE chart benchmark::benchmark)
target_compile_options(chart_bench PRIVATE ${PROJECT_WARNINGS})
