tandrel_bench(audio_panels LIBS tandrel_editor_ui)
target_compile_definitions(bench_audio_panels PRIVATE TANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
