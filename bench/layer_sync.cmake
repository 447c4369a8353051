tandrel_bench(layer_sync LIBS tandrel_preview)
