# The JSON reader and writer on bin-sized documents, beside QJsonDocument.
if(TARGET zav_json)
  find_package(Qt5 COMPONENTS Core REQUIRED)
  zav_benchmark(bench_json SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_json.cpp DEPS zav_json Qt5::Core)
endif()
