# Frames moved through the card: DMA of whole frames and Ringflow 'xfer'
# transfers at 1080p and UHD, next to a plain memory copy of the same size.
zav_benchmark(bench_dma SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_dma.cpp DEPS zav_sdk zav_simboard)
