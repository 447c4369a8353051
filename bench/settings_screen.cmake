tandrel_bench(settings_screen LIBS tandrel_shell tandrel_shell_ui)
target_compile_definitions(bench_settings_screen PRIVATE TANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
