tandrel_bench(keyframe_views LIBS tandrel_editor_ui)
target_compile_definitions(bench_keyframe_views PRIVATE TANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
