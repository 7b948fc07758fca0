// Genre names as one table (the same texts the edit-info record shows).
#include "ingestdesk/capture/MediaNameCodes.h"

namespace {

// Genre numbers are indexes into one table that serves both directions, so its order fixes the
// numbers and the count below must follow its length. The scan suffix and the fourcc conversion
// stand apart and keep no state.
const char* const kGenres[] = {"Video", "Audio-Video", "Audio", "EDL", "Still Image", "Unknown"};
constexpr int kGenreCount = 6;
constexpr int kUnknownGenre = 5;

}  // namespace

QString clipGenreName(int genre)
{
    return QString::fromLatin1(genre >= 0 && genre < kGenreCount ? kGenres[genre] : kGenres[kUnknownGenre]);
}

int clipGenreFromName(const QString& name)
{
    for (int i = 0; i < kGenreCount; ++i) {
        if (name == QLatin1String(kGenres[i]))
            return i;
    }
    return kUnknownGenre;
}

QString scanModeSuffix(int scanType)
{
    return QString::fromLatin1(scanType == 1 || scanType == 2 ? "i" : "p");
}

uint32_t fourccFromText(const QString& text)
{
    if (text.size() < 4)
        return 0;
    uint32_t code = 0;
    for (int i = 0; i < 4; ++i) {
        const ushort c = text.at(i).unicode();
        // "2vuy" gives 0x32767579. A character above 255 adds a zero byte, so the later ones keep
        // their places.
        code = (code << 8) | (c < 256 ? c : 0u);
    }
    return code;
}
