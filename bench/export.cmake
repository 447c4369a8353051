tandrel_bench(export LIBS tandrel_render)
