// Edit-info value: reset values, the by-kind constructors and durations.
#include "ingestdesk/engines/UvoEditInfo.h"

namespace {
// Builds and resets the edit-info value. Every constructor except the copy starts from reset and
// then fills in what its arguments cover, so the remaining members hold known values. The path is
// a shared immutable string that is never null, because path() dereferences it unchecked; all
// empty paths share one static string.
const std::shared_ptr<const std::string>& EmptyPath()
{
    static const std::shared_ptr<const std::string> empty = std::make_shared<const std::string>();
    return empty;
}
}  // namespace

const char* UVO::BrowserFileGenreText(BrowserFileGenre genre)
{
    // The order must follow the enum values; anything outside 0 to 5 gets the last text.
    static const char* const texts[] = {"Video", "Audio-Video", "Audio", "EDL", "Still Image", "Unknown"};
    const int i = static_cast<int>(genre);
    return i >= 0 && i <= 5 ? texts[i] : texts[5];
}

UvoEditInfo::UvoEditInfo()
{
    reset();
}

UvoEditInfo::UvoEditInfo(const UvoEditInfo& other) = default;
UvoEditInfo& UvoEditInfo::operator=(const UvoEditInfo& other) = default;
UvoEditInfo::~UvoEditInfo() = default;

UvoEditInfo::UvoEditInfo(int32_t source, int32_t changeKind, int32_t mode)
{
    reset();
    m_source = source;
    m_changeKind = changeKind;
    m_mode = mode;
}

UvoEditInfo::UvoEditInfo(int32_t source, int32_t changeKind, int64_t value, int64_t secondValue)
{
    reset();
    m_source = source;
    m_changeKind = changeKind;
    // The change kind decides where the values go: 3 and 5 set the mark in, 4 the mark out, 6
    // both, 7 the current frame. The second value is used by kind 6 alone, and other kinds store
    // neither.
    switch (changeKind) {
    case 3:
    case 5:
        m_markIn = value;
        break;
    case 4:
        m_markOut = value;
        break;
    case 6:
        m_markIn = value;
        m_markOut = secondValue;
        break;
    case 7:
        m_currentFrame = value;
        break;
    default:
        break;
    }
}

UvoEditInfo::UvoEditInfo(int32_t source, int32_t changeKind, UVO::BrowserFileGenre genre, int32_t mode,
                         const std::string& path, int64_t mediaIn, int64_t mediaOut, int64_t markIn,
                         int64_t markOut, bool dropFrame, const ZAVTimeBase& timeBase)
{
    reset();
    m_source = source;
    m_changeKind = changeKind;
    m_genre = genre;
    m_mode = mode;
    setPath(path);
    m_mediaIn = mediaIn;
    m_mediaOut = mediaOut;
    m_markIn = markIn;
    m_markOut = markOut;
    // A newly described clip starts positioned at its mark in.
    m_currentFrame = markIn;
    m_dropFrame = dropFrame;
    m_timeBase = timeBase;
}

void UvoEditInfo::setPath(const std::string& path)
{
    // A new string is made rather than the old one edited, so copies made earlier keep their path.
    m_path = path.empty() ? EmptyPath() : std::make_shared<const std::string>(path);
}

void UvoEditInfo::reset()
{
    m_source = 0;
    m_changeKind = 0;
    m_genre = UVO::Unknown;
    m_mode = 3;
    m_path = EmptyPath();
    m_videoFourcc = 0;
    // Positions of -1 mean not set, because 0 is a usable frame number.
    m_mediaIn = -1;
    m_mediaOut = -1;
    m_markIn = -1;
    m_markOut = -1;
    m_currentFrame = -1;
    m_transient = false;
    m_dropFrame = true;
    m_timeBase = ZAVTimeBase();
}
