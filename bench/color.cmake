tandrel_bench(color LIBS tandrel_color tandrel_fx)
