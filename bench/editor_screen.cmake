tandrel_bench(editor_screen LIBS tandrel_timeline tandrel_shell_ui)
target_compile_definitions(bench_editor_screen PRIVATE TANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
