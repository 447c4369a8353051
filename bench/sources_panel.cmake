tandrel_bench(sources_panel LIBS tandrel_shell tandrel_shell_ui)
target_compile_definitions(bench_sources_panel PRIVATE TANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
