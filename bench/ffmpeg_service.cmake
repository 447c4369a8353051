tandrel_bench(ffmpeg_service LIBS tandrel_core)
