# The 16 primitives the media framework calls, at 1920x1080 and 3840x2160,
# next to libyuv, OpenCV and swscale doing the same work. Those libraries
# are linked into this benchmark only, never into imageprims.
find_package(OpenCV REQUIRED COMPONENTS core imgproc)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZAV_SWSCALE REQUIRED IMPORTED_TARGET libswscale libavutil)
find_library(ZAV_LIBYUV yuv REQUIRED)
zav_benchmark(bench_imageprims SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_imageprims.cpp DEPS imageprims zav_base
  zav_bench_support)
target_include_directories(bench_imageprims PRIVATE ${OpenCV_INCLUDE_DIRS})
target_link_libraries(bench_imageprims PRIVATE ${OpenCV_LIBS} PkgConfig::ZAV_SWSCALE ${ZAV_LIBYUV})
# The benchmark holds our OpenMP threads to one for the one-thread figures.
find_package(OpenMP REQUIRED)
target_link_libraries(bench_imageprims PRIVATE OpenMP::OpenMP_CXX)
