tandrel_bench(library_tiles LIBS tandrel_editor_ui)
target_compile_definitions(bench_library_tiles PRIVATE TANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
