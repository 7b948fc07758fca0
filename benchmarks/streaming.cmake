# The capture source's CPU time per frame (1080p 59.94 and UHD p50, the
# simulated board's own drawing included) beside a memcpy of the frame, the
# start of four sources, and the audio resampler per block.
zav_benchmark(bench_streaming SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_streaming.cpp
  DEPS wcsource_core zav_zwccommon zav_sdk zav_simboard)
