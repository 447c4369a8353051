tandrel_bench(waveform LIBS tandrel_media)
