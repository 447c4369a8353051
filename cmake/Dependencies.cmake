# Every outside library, found once and exposed as an imported target.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0 gio-2.0 gobject-2.0)
pkg_check_modules(GTKMM REQUIRED IMPORTED_TARGET gtkmm-3.0)
pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(MPV REQUIRED IMPORTED_TARGET mpv)
# libmpv is loaded at run time (preview/mpv_library.cc), so nothing links
# it: its headers only.
add_library(tandrel_mpv_headers INTERFACE)
target_include_directories(tandrel_mpv_headers INTERFACE ${MPV_INCLUDE_DIRS})
target_link_libraries(tandrel_mpv_headers INTERFACE ${CMAKE_DL_LIBS})
pkg_check_modules(SQLITE REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(LIBNOTIFY REQUIRED IMPORTED_TARGET libnotify)
pkg_check_modules(APPINDICATOR REQUIRED IMPORTED_TARGET ayatana-appindicator3-0.1)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(fmt REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(Threads REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
if(TANDREL_TESTS)
  find_package(GTest REQUIRED)
endif()
if(TANDREL_BENCH)
  find_package(benchmark REQUIRED)
endif()
# cpp-httplib: Debian's build compiles the library apart from its header
# (libcpp-httplib.so), and the header's declarations depend on the feature
# macros the library was built with, so both come from its pkg-config file.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(tandrel_httplib INTERFACE)
target_link_libraries(tandrel_httplib INTERFACE PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto
                      Threads::Threads)
