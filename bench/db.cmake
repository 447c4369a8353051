tandrel_bench(db LIBS tandrel_core)
