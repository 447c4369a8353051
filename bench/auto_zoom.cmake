tandrel_bench(auto_zoom LIBS tandrel_fx)
