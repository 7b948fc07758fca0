// The deck getters: a stored row index turned into the values of its row.
// A row outside a table counts as no row (the time base is left alone, the
// flags and values are those of "unknown" or row 0).
#include "base/common/ZAVTimeBase.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/capture/preferences/DeckPreferenceTables.h"
#include "ingestdesk/capture/preferences/PreferenceCatalogue.h"

namespace {

const DeckTimebaseRow* storedTimebaseRow()
{
    const int row = PreferenceCatalogue::readInt(PreferenceId::DeckTimebase);
    return row >= 0 && row < DeckPreferenceTables::kTimebaseRows ? &DeckPreferenceTables::kTimebases[row] : nullptr;
}

int storedChoice(PreferenceId id, const DeckChoiceRow* rows, int count)
{
    const int row = PreferenceCatalogue::readInt(id);
    return row >= 0 && row < count ? rows[row].value : rows[0].value;
}

}  // namespace

int UvoPreferences::deckPrerollSeconds() { return PreferenceCatalogue::readInt(PreferenceId::DeckPreroll); }
double UvoPreferences::deckCaptureOffset() { return PreferenceCatalogue::readDouble(PreferenceId::DeckCaptureOffset); }
double UvoPreferences::deckOutputOffset() { return PreferenceCatalogue::readDouble(PreferenceId::DeckOutputOffset); }

int UvoPreferences::deckTimebase(ZAVTimeBase* timeBase)
{
    const DeckTimebaseRow* row = storedTimebaseRow();
    if (row && timeBase)
        timeBase->SetFrameTime(row->timeScale, row->frameDuration);
    return deckRateCode();
}

int UvoPreferences::deckRateCode()
{
    // A row from outside the table (settings edited by hand) counts as an
    // unknown rate rather than being passed on as a rate id.
    const DeckTimebaseRow* row = storedTimebaseRow();
    return row ? row->rateId : 0;
}

bool UvoPreferences::deckTimebaseIsDropFrame()
{
    const DeckTimebaseRow* row = storedTimebaseRow();
    return row && row->dropFrame;
}

int UvoPreferences::deckTimecodeType()
{
    return storedChoice(PreferenceId::DeckTimecodeType, DeckPreferenceTables::kTimecodeTypes,
                        DeckPreferenceTables::kTimecodeTypeRows);
}

int UvoPreferences::deckTimecodeSource()
{
    return storedChoice(PreferenceId::DeckTimecodeSource, DeckPreferenceTables::kTimecodeSources,
                        DeckPreferenceTables::kTimecodeSourceRows);
}
