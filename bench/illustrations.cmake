tandrel_bench(illustrations LIBS tandrel_shell tandrel_shell_ui)
target_compile_definitions(bench_illustrations PRIVATE TANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
