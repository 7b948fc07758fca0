# DNxHD through the codec collection and the DNxHD library it loads, beside
# libavcodec's dnxhd encoder and decoder alone; linked into this benchmark
# only, which finds the library where the processing build puts it.
if(TARGET zav_codec_dnxhd)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ZAV_CODECBENCH REQUIRED IMPORTED_TARGET libavcodec libavutil)
  zav_benchmark(bench_codecs SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_codecs.cpp
    DEPS zav_mediaprocessing zav_mediacore zav_v210planes_obj PkgConfig::ZAV_CODECBENCH)
  add_dependencies(bench_codecs zav_codec_dnxhd)
  target_compile_definitions(bench_codecs PRIVATE ZAV_CODEC_DIR="$<TARGET_FILE_DIR:zav_codec_dnxhd>")
endif()
