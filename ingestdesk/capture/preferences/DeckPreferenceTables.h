// The fixed rows behind the three deck choices of the Serial pane: the deck
// time base (rate and drop-frame flag), the time-code type the deck reads and
// where capture time code comes from. The stored preference is a row index.
#pragma once

#include <cstdint>

struct DeckTimebaseRow {
    const char* label;
    int64_t timeScale;
    int64_t frameDuration;
    int rateId;       // the base library's frame-rate id; 0: match the deck
    bool dropFrame;
};

struct DeckChoiceRow {
    const char* label;
    int value;        // handed to the deck settings record
};

namespace DeckPreferenceTables {

constexpr int kTimebaseRows = 7;
constexpr int kTimecodeTypeRows = 3;
constexpr int kTimecodeSourceRows = 2;

extern const DeckTimebaseRow kTimebases[kTimebaseRows];
extern const DeckChoiceRow kTimecodeTypes[kTimecodeTypeRows];
extern const DeckChoiceRow kTimecodeSources[kTimecodeSourceRows];

}  // namespace DeckPreferenceTables
