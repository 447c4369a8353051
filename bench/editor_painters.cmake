tandrel_bench(editor_painters LIBS tandrel_editor_ui)
target_compile_definitions(bench_editor_painters PRIVATE TANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
