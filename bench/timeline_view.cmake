tandrel_bench(timeline_view LIBS tandrel_editor_ui)
target_compile_definitions(bench_timeline_view PRIVATE TANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
