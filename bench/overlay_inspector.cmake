tandrel_bench(overlay_inspector LIBS tandrel_editor_ui)
target_compile_definitions(bench_overlay_inspector PRIVATE TANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
