# Movie files: writing and reading 1080 v210 frames (with 8 channels of
# 24-bit audio) through RynFileMov, beside libavformat's mov demuxer and
# muxer on the same frames and plain file writes of the same bytes.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZAV_MOVBENCH REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
zav_benchmark(bench_movie SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_movie.cpp
  DEPS zav_mediaformats zav_mediacore PkgConfig::ZAV_MOVBENCH)
