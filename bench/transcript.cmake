tandrel_bench(transcript LIBS tandrel_transcribe)
# The tiny whisper.cpp model the tests use.
target_sources(bench_transcript PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/tiny_whisper_model.cc)
target_include_directories(bench_transcript PRIVATE ${CMAKE_SOURCE_DIR}/tests)
