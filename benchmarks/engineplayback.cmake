# The playback engine's sustained playout of 1080p and UHD v210 movies to the
# simulated board, preview on and off, beside ffmpeg decoding the same file.
zav_benchmark(bench_engineplayback SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_engineplayback.cpp
  DEPS zav_engines zav_simboard)
