# Hot paths of the base library: line converters and the test-pattern renderer.
zav_benchmark(bench_base SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_base.cpp DEPS zav_base)
