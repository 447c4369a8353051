tandrel_bench(quick_clip LIBS tandrel_clipper)
