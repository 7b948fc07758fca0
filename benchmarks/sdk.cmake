# Device SDK: line packers and YCbCr-to-RGB line converters.
zav_benchmark(bench_sdk SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_sdk.cpp DEPS zav_sdk)
