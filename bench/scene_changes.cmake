tandrel_bench(scene_changes LIBS tandrel_fx)
