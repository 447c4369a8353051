tandrel_bench(inspector LIBS tandrel_shell tandrel_shell_ui tandrel_editor_ui)
target_compile_definitions(bench_inspector PRIVATE TANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
