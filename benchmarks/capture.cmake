# The capture engine from the simulated board's live input into v210 movies
# (1080i29.97, 1080p59.94, 2160p59.94), idle and with a CPU hog, with and
# without real-time scheduling: frames offered, written and dropped (from the
# file's picture counters), CPU per frame beside memcpy, beside ffmpeg
# muxing the same raw stream from a pipe and fio's O_DIRECT write rate.
zav_benchmark(bench_capture SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_capture.cpp
  DEPS zav_engines zav_mediadevices zav_mediaformats zav_mediacore zav_sdk zav_simboard zav_bench_support)
