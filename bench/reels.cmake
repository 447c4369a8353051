tandrel_bench(reels LIBS tandrel_timeline)
