tandrel_bench(compositor_gl LIBS tandrel_preview tandrel_preview_ui PkgConfig::EPOXY)
