tandrel_bench(captions LIBS tandrel_timeline)
