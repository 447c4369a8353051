tandrel_bench(render LIBS tandrel_render)
