# Captures of 1080i29.97 v210 killed with SIGKILL at random moments: the
# frames each killed movie holds readable against those the board offered.
zav_benchmark(bench_capture_kill SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_capture_kill.cpp
  DEPS zav_engines zav_mediadevices zav_mediaformats zav_mediacore zav_sdk zav_simboard zav_bench_support)
# The frames are counted by the same script the tests use.
target_compile_definitions(bench_capture_kill PRIVATE ZAV_FRAME_COUNTERS="${PROJECT_SOURCE_DIR}/scripts/frame-counters.py")
