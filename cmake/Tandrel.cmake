# Common compile options for every target of ours.
add_library(tandrel_options INTERFACE)
target_compile_options(tandrel_options INTERFACE -Wall -Wextra)
target_include_directories(tandrel_options INTERFACE ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
# The default build keeps function names and line tables (backtraces and
# sanitizer reports still show file:line) but not the description of every
# local: full DWARF cost a quarter of each compile and most of the shared
# library's size. A Debug build keeps the full form.
target_compile_options(tandrel_options INTERFACE $<$<CONFIG:RelWithDebInfo>:-g1>)
# Hidden by default: the shared library exports only what the runner calls
# (TANDREL_EXPORT, core/export.h), so the loader has few symbols to look up
# and few symbolic relocations to apply at start. On every target, since the
# precompiled headers are shared.
target_compile_options(tandrel_options INTERFACE -fvisibility=hidden -fvisibility-inlines-hidden)
# Start-up link flags of the runner and the shared library: optimised hash
# tables (GNU hash only) and no dependency that nothing of ours uses.
set(TANDREL_STARTUP_LINK_OPTIONS -Wl,-O1 -Wl,--as-needed -Wl,--hash-style=gnu)
# mold links the shared library and the test programs in a fraction of the
# time of GNU ld.
find_program(TANDREL_MOLD mold)
if(TANDREL_MOLD)
  target_link_options(tandrel_options INTERFACE -fuse-ld=mold)
endif()

# Unity builds: the .cc files of a logic library or test program are compiled
# TANDREL_UNITY_BATCH at a time as one translation unit, so the headers they
# share are parsed, and their inline and template functions compiled, once
# per batch. Each file must still compile on its own (tools/lint compiles
# every changed file alone), and names at file scope of a .cc (anonymous
# namespaces, static functions, using-declarations) must not clash with or
# overload those of another file of the same folder. NO_UNITY on
# tandrel_module or tandrel_tests, or the source property
# SKIP_UNITY_BUILD_INCLUSION, takes a target or a file out.
option(TANDREL_UNITY "Compile logic libraries and test programs as unity batches" ON)
set(TANDREL_UNITY_BATCH 8 CACHE STRING "Source files per unity batch")
function(tandrel_unity target)
  if(TANDREL_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${TANDREL_UNITY_BATCH})
  endif()
endfunction()
if(TANDREL_SANITIZE)
  target_compile_options(tandrel_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(tandrel_options INTERFACE -fsanitize=address,undefined)
endif()
if(TANDREL_TSAN)
  if(TANDREL_SANITIZE OR TANDREL_FUZZ)
    message(FATAL_ERROR "TANDREL_TSAN cannot be combined with AddressSanitizer")
  endif()
  target_compile_options(tandrel_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(tandrel_options INTERFACE -fsanitize=thread)
endif()
# The fuzz build instruments every module for coverage and makes any report
# of the sanitizers fatal, so libFuzzer keeps the input that caused it.
if(TANDREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TANDREL_FUZZ needs clang (libFuzzer)")
  endif()
  target_compile_options(tandrel_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                         -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(tandrel_options INTERFACE -fsanitize=address,undefined)
endif()

# The texts accessors, generated from assets/l10n before anything compiles
# (every module may include l10n/app_localizations.h).
file(GLOB l10n_inputs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/l10n/*.json)
set(_l10n_dir ${CMAKE_BINARY_DIR}/generated/l10n)
set(TANDREL_L10N_GENERATED ${_l10n_dir}/app_localizations.h ${_l10n_dir}/app_localizations_data.cc)
add_custom_command(
  OUTPUT ${TANDREL_L10N_GENERATED}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/gen_l10n.py
          ${CMAKE_SOURCE_DIR}/assets/l10n ${_l10n_dir}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen_l10n.py ${l10n_inputs}
  COMMENT "Generating the texts of the ten languages")
add_custom_target(tandrel_l10n_generate DEPENDS ${TANDREL_L10N_GENERATED})
add_dependencies(tandrel_options tandrel_l10n_generate)

# Precompiled headers are each built once, by a host object library with the
# compile flags of the targets that reuse it (REUSE_FROM): a library that
# precompiled gtkmm for itself spent 8-20 s on it, more than a small library
# saves. GCC ignores a header whose flags differ (-Winvalid-pch warns).
function(tandrel_pch_host name)
  add_library(${name} OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch_stub.cc)
  target_link_libraries(${name} PRIVATE tandrel_options Threads::Threads PkgConfig::GLIB fmt::fmt ${ARGN})
endfunction()
tandrel_pch_host(tandrel_pch_json nlohmann_json::nlohmann_json)
target_precompile_headers(tandrel_pch_json PRIVATE <nlohmann/json.hpp> <string> <vector>)
tandrel_pch_host(tandrel_pch_gtkmm PkgConfig::GTKMM)
target_precompile_headers(tandrel_pch_gtkmm PRIVATE <gtkmm.h>)

# tandrel_module(<folder> [DEPS libs...] [UI_DEPS libs...] [PCH json] [NO_UNITY])
# PCH json precompiles nlohmann/json for the folder's logic library; ui/
# libraries always precompile gtkmm.
# One static library per source folder: tandrel_<folder> from every .cc outside
# ui/, and tandrel_<folder>_ui from the .cc files under ui/ (the only ones that
# may include GTK). Both end up in the shared library tandrel_app.
function(tandrel_module name)
  cmake_parse_arguments(M "NO_UNITY" "PCH" "DEPS;UI_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  list(FILTER srcs EXCLUDE REGEX "/ui/")
  file(GLOB_RECURSE ui_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cc)
  if(NOT srcs)
    # A folder with widgets only: its logic library is
    # the list of what its widgets link.
    add_library(tandrel_${name} INTERFACE)
    target_link_libraries(tandrel_${name} INTERFACE tandrel_options PkgConfig::GLIB fmt::fmt ${M_DEPS})
  else()
    add_library(tandrel_${name} STATIC ${srcs})
    target_link_libraries(tandrel_${name} PUBLIC tandrel_options PkgConfig::GLIB fmt::fmt ${M_DEPS})
    if(M_PCH STREQUAL "json")
      target_precompile_headers(tandrel_${name} REUSE_FROM tandrel_pch_json)
    endif()
    add_dependencies(tandrel_${name} tandrel_l10n_generate)
    if(NOT M_NO_UNITY)
      tandrel_unity(tandrel_${name})
    endif()
    set_property(GLOBAL APPEND PROPERTY TANDREL_MODULE_TARGETS tandrel_${name})
  endif()
  if(ui_srcs)
    add_library(tandrel_${name}_ui STATIC ${ui_srcs})
    target_link_libraries(tandrel_${name}_ui PUBLIC tandrel_${name} PkgConfig::GTKMM ${M_UI_DEPS})
    target_precompile_headers(tandrel_${name}_ui REUSE_FROM tandrel_pch_gtkmm)
    set_property(GLOBAL APPEND PROPERTY TANDREL_MODULE_TARGETS tandrel_${name}_ui)
  endif()
endfunction()

# The shared library tandrel_app holds every module whole, so that the runner
# and anything loading it find every symbol.
function(tandrel_link_app_library)
  get_property(modules GLOBAL PROPERTY TANDREL_MODULE_TARGETS)
  add_library(tandrel_app SHARED ${CMAKE_SOURCE_DIR}/cmake/pch_stub.cc)
  target_link_libraries(tandrel_app PRIVATE -Wl,--whole-archive ${modules} -Wl,--no-whole-archive)
  target_link_options(tandrel_app PRIVATE -Wl,--no-undefined ${TANDREL_STARTUP_LINK_OPTIONS})
  set_target_properties(tandrel_app PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${TANDREL_BUNDLE_DIR}/lib)
endfunction()

# Copies assets/ into the bundle's data/assets and the icon to data/app_icon.png.
function(tandrel_bundle_assets)
  file(GLOB_RECURSE asset_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
  set(stamp ${CMAKE_BINARY_DIR}/assets.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${TANDREL_BUNDLE_DIR}/data/assets
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets ${TANDREL_BUNDLE_DIR}/data/assets
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/assets/brand/app_icon.png ${TANDREL_BUNDLE_DIR}/data/app_icon.png
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${asset_files}
    COMMENT "Copying assets into the bundle")
  add_custom_target(tandrel_assets ALL DEPENDS ${stamp})
endfunction()

# Copies whisper-cli and its libraries from .cache/whisper.cpp/bin (built by
# tools/setup) into the bundle's bin/ on every build, so a later successful
# set-up reaches an existing build folder too.
function(tandrel_bundle_whisper)
  add_custom_target(tandrel_whisper ALL
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/.cache/whisper.cpp/bin
            -DDEST=${TANDREL_BUNDLE_DIR}/bin -P ${CMAKE_SOURCE_DIR}/cmake/BundleWhisper.cmake
    VERBATIM)
endfunction()

# tandrel_tests(<folder> LIBS libs... [NO_UNITY]): one GoogleTest executable
# per folder from every *_test.cc in it; each test case is its own CTest test.
function(tandrel_tests name)
  cmake_parse_arguments(T "NO_UNITY" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  add_executable(${name}_tests ${srcs})
  target_link_libraries(${name}_tests PRIVATE tandrel_options tandrel_test_support ${T_LIBS}
                        tandrel_test_main)
  target_precompile_headers(${name}_tests REUSE_FROM tandrel_pch_tests)
  if(NOT T_NO_UNITY)
    tandrel_unity(${name}_tests)
  endif()
  # A skipped case shows as skipped in CTest's summary, not as passed. Each
  # case takes one display of tools/run-tests (tests/main/test_main.cc).
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TANDREL_TEST=1" TIMEOUT 300
               SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" RESOURCE_GROUPS "displays:1")
endfunction()
