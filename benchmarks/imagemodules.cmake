# The image modules at 1080p: the image conversion module's frame
# conversions and the scaler (with and without the image primitives), beside
# libyuv doing the same work. libyuv is linked into this benchmark only.
find_library(ZAV_LIBYUV_IMG yuv REQUIRED)
zav_benchmark(bench_imagemodules SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_imagemodules.cpp DEPS zav_mediaprocessing)
target_link_libraries(bench_imagemodules PRIVATE ${ZAV_LIBYUV_IMG})
add_dependencies(bench_imagemodules imageprims)
# The loader looks beside the program; the benchmark points it at the built library.
target_compile_definitions(bench_imagemodules PRIVATE IMAGEPRIMS_DIR="$<TARGET_FILE_DIR:imageprims>")
