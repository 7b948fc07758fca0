# The capture engine at 2160p59.94 v210 from the simulated board's live input
# into a movie for ten seconds: frames dropped and the write rate, beside
# dd's sequential write rate on the same disk.
zav_benchmark(bench_capture SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_capture.cpp
  DEPS zav_engines zav_mediadevices zav_mediaformats zav_mediacore zav_sdk)
