tandrel_bench(setup_page LIBS tandrel_shell tandrel_shell_ui)
target_compile_definitions(bench_setup_page PRIVATE TANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
