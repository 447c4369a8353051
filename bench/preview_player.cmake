tandrel_bench(preview_player LIBS tandrel_preview PkgConfig::EPOXY)
