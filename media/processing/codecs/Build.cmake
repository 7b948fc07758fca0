# The stand-in vendor codec libraries: small shared libraries that export the
# entry points the codec modules load by name, over Debian's libavcodec.
# They are built beside the processing tests, where the loaders look first.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZAV_CODEC_FFMPEG REQUIRED IMPORTED_TARGET libavcodec libavutil libswscale)

add_library(zav_codec_standin STATIC codecs/standin/StandinFrames.cpp)
set_target_properties(zav_codec_standin PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
target_compile_options(zav_codec_standin PRIVATE ${ZAV_WARNINGS})
target_link_libraries(zav_codec_standin PUBLIC PkgConfig::ZAV_CODEC_FFMPEG PRIVATE zav_v210planes_obj zav_base)

# 64-bit builds carry the names of the 64-bit vendor libraries.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(zav_codec_64 ON)
else()
  set(zav_codec_64 OFF)
endif()

# zav_codec_library(<target> <name32> <name64> <sources>...)
function(zav_codec_library target name32 name64)
  add_library(${target} SHARED ${ARGN})
  if(zav_codec_64)
    set(outname ${name64})
  else()
    set(outname ${name32})
  endif()
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${outname} CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_compile_options(${target} PRIVATE ${ZAV_WARNINGS})
  target_link_libraries(${target} PRIVATE zav_codec_standin)
  # libavcodec keeps process-wide state: once loaded, the library and its
  # dependencies stay for the life of the process.
  target_link_options(${target} PRIVATE -Wl,-z,nodelete -Wl,--as-needed)
  if(TARGET media_processing_tests)
    add_dependencies(media_processing_tests ${target})
  endif()
endfunction()

zav_codec_library(zav_codec_dnxhd DNxHDCodec DNxHDCodec64 codecs/dnxhd/DnxHdCodec.cpp)
zav_codec_library(zav_codec_dv_encoder mc_enc_dv100 mc_enc_dv100_64 codecs/dv/DvEncoder.cpp)
zav_codec_library(zav_codec_dv_decoder mc_dec_dv100 mc_dec_dv100_64 codecs/dv/DvDecoder.cpp)
# The CineForm libraries are looked for only in a "libs" folder.
zav_codec_library(zav_codec_cfhd_encoder CFHDEncoder CFHDEncoder64 codecs/cineform/CineformEncoder.cpp
  codecs/cineform/CineformMetadata.cpp)
zav_codec_library(zav_codec_cfhd_decoder CFHDDecoder CFHDDecoder64 codecs/cineform/CineformDecoder.cpp
  codecs/cineform/CineformMetadata.cpp)
set_target_properties(zav_codec_cfhd_encoder zav_codec_cfhd_decoder PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/libs)
