# The playback engine playing v210 movies out to the simulated board in real
# time (1080i29.97, 1080p59.94, 2160p59.94), idle and under a CPU hog, with
# and without real-time scheduling: frames repeated and dropped as the
# board's output shows them, CPU per frame of the pipeline beside memcpy and
# beside ffmpeg decoding the same file.
zav_benchmark(bench_engineplayback SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_engineplayback.cpp
  DEPS zav_engines zav_simboard zav_bench_support)
