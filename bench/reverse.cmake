tandrel_bench(reverse LIBS tandrel_fx)
