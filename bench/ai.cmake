tandrel_bench(ai LIBS tandrel_ai)
