tandrel_bench(timeline LIBS tandrel_timeline)
