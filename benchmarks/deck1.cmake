# Hot paths of the deck-control library: time-code conversion, settings reads
# (memory only) and messages with the log switched on.
zav_benchmark(bench_deck1 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_deck1.cpp DEPS zav_deckcontrol ${TINYXML_LIBRARY})
