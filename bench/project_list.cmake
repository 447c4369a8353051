tandrel_bench(project_list LIBS tandrel_shell tandrel_shell_ui)
target_compile_definitions(bench_project_list PRIVATE TANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
