# The clip bin's media probe over a folder of DPX frames and movies, beside a
# shell loop of ffprobe over the same files.
if(TARGET zav_bin)
  find_package(Qt5 COMPONENTS Widgets REQUIRED)
  zav_benchmark(bench_bin SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_bin.cpp DEPS zav_bin Qt5::Widgets)
endif()
