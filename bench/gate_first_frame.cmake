tandrel_bench(gate_first_frame LIBS tandrel_shell tandrel_shell_ui)
target_compile_definitions(bench_gate_first_frame PRIVATE TANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
