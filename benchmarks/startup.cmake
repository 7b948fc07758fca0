# Start-up of ingestdesk, devicepanel and benchtool beside an empty Qt window
# (the first paint of each main window under an Xvfb of the benchmark's own).
if(TARGET ingestdesk AND TARGET devicepanel AND TARGET benchtool)
  find_package(Qt5 COMPONENTS Widgets REQUIRED)
  find_package(X11 REQUIRED)
  add_executable(bench_startup_empty_window ${CMAKE_CURRENT_SOURCE_DIR}/support/EmptyQtWindow.cpp)
  target_link_libraries(bench_startup_empty_window PRIVATE Qt5::Widgets)
  zav_benchmark(bench_startup SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_startup.cpp DEPS X11::X11)
  add_dependencies(bench_startup bench_startup_empty_window ingestdesk devicepanel benchtool)
  target_compile_definitions(bench_startup PRIVATE
    ZAV_EMPTY_WINDOW="$<TARGET_FILE:bench_startup_empty_window>"
    ZAV_INGESTDESK="$<TARGET_FILE:ingestdesk>"
    ZAV_DEVICEPANEL="$<TARGET_FILE:devicepanel>"
    ZAV_BENCHTOOL="$<TARGET_FILE:benchtool>")
endif()
