tandrel_bench(reframe_plan LIBS tandrel_fx)
