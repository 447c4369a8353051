tandrel_bench(render_job LIBS tandrel_render)
