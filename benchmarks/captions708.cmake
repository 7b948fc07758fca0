# Per-frame caption work of playout and capture: translating 608 to a CDP,
# writing it into a VANC line and finding it again.
zav_benchmark(bench_captions708 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_captions708.cpp DEPS zav_captions)
