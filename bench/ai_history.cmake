tandrel_bench(ai_history LIBS tandrel_ai tandrel_ai_ui)
target_compile_definitions(bench_ai_history PRIVATE TANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
