tandrel_bench(facetrack LIBS facetrack_core)
add_dependencies(bench_facetrack facetrack tandrel_assets)
target_compile_definitions(bench_facetrack PRIVATE TANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
