tandrel_bench(process LIBS tandrel_core)
