# The exported pixel converters at 1080p and 2160p, one thread and all
# threads, beside libswscale with libavcodec's v210 codec, libyuv and
# memcpy. Those libraries are linked into this benchmark only.
find_package(PkgConfig REQUIRED)
find_package(OpenMP REQUIRED)
pkg_check_modules(ZAV_FFCONV REQUIRED IMPORTED_TARGET libswscale libavcodec libavutil)
find_library(ZAV_LIBYUV_CONV yuv REQUIRED)
zav_benchmark(bench_pixelconverters SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_pixelconverters.cpp
  DEPS zav_mediaprocessing zav_bench_support)
target_link_libraries(bench_pixelconverters PRIVATE PkgConfig::ZAV_FFCONV ${ZAV_LIBYUV_CONV} OpenMP::OpenMP_CXX)
