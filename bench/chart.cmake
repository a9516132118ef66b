# The chart: add-and-repaint while tracking against the number of points held, a full
# zoomed-out repaint of a million points, and the memory a point costs.
add_executable(chart_bench ${CMAKE_CURRENT_LIST_DIR}/chart_paint.cpp)
target_link_libraries(chart_bench PRIVATE chart benchmark::benchmark)
target_compile_options(chart_bench PRIVATE ${PROJECT_WARNINGS})
