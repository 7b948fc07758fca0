// Deck choice rows; rows 3 and 4 of the time bases differ only in the
// drop-frame flag, and the last row ("Match Deck") carries rate id 0 so the
// deck settings record marks the rate as one to take from the deck.
#include "ingestdesk/capture/preferences/DeckPreferenceTables.h"

namespace DeckPreferenceTables {

const DeckTimebaseRow kTimebases[kTimebaseRows] = {
    {"Base 23.98", 24000, 1001, 7, false},     {"Base 24", 24000, 1000, 8, false},
    {"Base 25", 25000, 1000, 9, false},        {"Base 29.97 NDF", 30000, 1001, 10, false},
    {"Base 29.97 DF", 30000, 1001, 10, true},  {"Base 30", 30000, 1000, 11, false},
    {"Match Deck", 30000, 1001, 0, false},
};

const DeckChoiceRow kTimecodeTypes[kTimecodeTypeRows] = {
    {"LTC", 0},
    {"VITC", 1},
    {"LTC + VITC", 2},
};

const DeckChoiceRow kTimecodeSources[kTimecodeSourceRows] = {
    {"Deck", 0},
    {"Device Panel Setting", 1},
};

}  // namespace DeckPreferenceTables
