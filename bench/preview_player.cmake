tandrel_bench(preview_player LIBS tandrel_preview tandrel_preview_ui PkgConfig::EPOXY)
