pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
tandrel_bench(startup LIBS PkgConfig::X11 PkgConfig::GLIB)
add_dependencies(bench_startup tandrel)
