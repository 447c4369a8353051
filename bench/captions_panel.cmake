tandrel_bench(captions_panel LIBS tandrel_editor_ui)
target_compile_definitions(bench_captions_panel PRIVATE TANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
