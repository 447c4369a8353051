tandrel_bench(palette LIBS tandrel_shell_ui)
