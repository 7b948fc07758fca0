# The simulated board through the driver boundary: register access and frame DMA.
zav_benchmark(bench_simboard SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_simboard.cpp DEPS zav_sdk zav_simboard)
