tandrel_bench(settings_cards LIBS tandrel_shell tandrel_shell_ui)
target_compile_definitions(bench_settings_cards PRIVATE TANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
