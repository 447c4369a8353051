tandrel_bench(stabilize LIBS tandrel_fx)
