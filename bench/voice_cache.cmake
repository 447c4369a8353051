tandrel_bench(voice_cache LIBS tandrel_audio)
