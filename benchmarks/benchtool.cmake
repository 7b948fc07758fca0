# benchtool's disk tester beside fio on the same folder, frame size and file size.
if(TARGET zav_benchtool_core)
  find_package(Qt5 COMPONENTS Core REQUIRED)
  zav_benchmark(bench_benchtool SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_benchtool.cpp DEPS zav_benchtool_core Qt5::Core)
endif()
