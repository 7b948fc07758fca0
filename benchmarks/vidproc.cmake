# Test patterns rendered into a host buffer at 1080 lines (10-bit YCbCr and
# ARGB), and RP-188 words from frame counts.
zav_benchmark(bench_vidproc SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_vidproc.cpp DEPS zav_sdk zav_simboard)
