tandrel_bench(segment_frame LIBS tandrel_preview tandrel_preview_ui PkgConfig::EPOXY)
