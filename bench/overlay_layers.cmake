tandrel_bench(overlay_layers LIBS tandrel_preview tandrel_preview_ui PkgConfig::EPOXY)
