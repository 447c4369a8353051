tandrel_bench(schedule LIBS tandrel_account tandrel_account_ui)
target_compile_definitions(bench_schedule PRIVATE TANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
