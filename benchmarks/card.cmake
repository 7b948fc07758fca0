# The card's accessors on the simulated board: a generated field accessor
# under the multi-format rule, a composed format read and input detection.
zav_benchmark(bench_card SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_card.cpp DEPS zav_sdk zav_simboard)
