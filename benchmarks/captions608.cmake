zav_benchmark(bench_captions608 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_captions608.cpp DEPS zav_captions)
