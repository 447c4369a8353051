tandrel_bench(startup LIBS PkgConfig::X11 PkgConfig::GLIB)
add_dependencies(bench_startup tandrel)
