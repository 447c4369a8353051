tandrel_bench(segment_helper LIBS segment_core)
add_dependencies(bench_segment_helper segment)
target_compile_definitions(bench_segment_helper PRIVATE TANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
