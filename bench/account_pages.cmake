tandrel_bench(account_pages LIBS tandrel_shell tandrel_shell_ui)
target_compile_definitions(bench_account_pages PRIVATE TANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
