// Codec collection: opening and merging the codecs, choosing one per image
// pair, the "which row makes this image" report and dialog routing.
#include "media/processing/codecs/RynPack.h"

#include "base/common/ZAVTime.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/codecs/RynCodecAvi.h"
#include "media/processing/codecs/RynCodecAvidDnx.h"
#include "media/processing/codecs/RynCodecCineform.h"
#include "media/processing/codecs/RynCodecMainConcept.h"
#include "media/processing/codecs/RynCodecQt.h"

RynPack::RynPack() = default;

RynPack::~RynPack()
{
    // The qualified name states that this class's Close runs, since virtual dispatch in a
    // destructor stops here anyway. After an earlier Close the list is empty and the call releases
    // nothing more.
    RynPack::Close();
}

RynCodec* RynPack::CreateCodec(int number)
{
    switch (number) {
    case kMainConcept: return new RynCodecMainConcept;
    case kCineform: return new RynCodecCineform;
    case kQuickTime: return new RynCodecQt;
    case kVideoForWindows: return new RynCodecAvi;
    case kAvidDnx: return new RynCodecAvidDnx;
    default: return nullptr;
    }
}

// Runs in two passes: first it settles which codecs stay, then it gathers their rows. The result
// is kRynOk even when no codec opened, so callers must look at the rows or KeptCount. Neither list
// is cleared first, so Close has to come before another Open.
int RynPack::Open()
{
    Message("Open: %s\n", m_typeName);
    for (int number = 0; number < kCodecCount; ++number) {
        RynCodec* codec = CreateCodec(number);
        if (!codec)
            continue;
        if (RynLib* sink = GetLib(0))
            codec->AttachLib(sink, 0);
        // Only a result of 0 keeps a codec; the others are deleted at once without Close. The
        // index in m_kept can therefore differ from the codec number: if only number 2 fails to
        // open, number 3 sits at index 2.
        if (codec->Open() == 0)
            m_kept.push_back(codec);
        else
            delete codec;
    }
    for (size_t k = 0; k < m_kept.size(); ++k) {
        RynDataCodecFeatures features;
        m_kept[k]->Query(&features);
        int64_t rows = 0;
        features.QueryType64(RynDataCodecFeatures::kRows, &rows);
        // Stamps each row with its codec's index in m_kept. DoImage and Write use this number to
        // get from a row back to the codec, so m_kept must not be reordered while the rows exist.
        for (int64_t r = 0; r < rows; ++r)
            features.SetType64N(RynDataCodecFeatures::kPosition, int64_t(k), unsigned(r));
        m_merged.Append(features);
    }
    return kRynOk;
}

int RynPack::Close()
{
    for (RynCodec* codec : m_kept) {
        codec->Close();
        delete codec;
    }
    m_kept.clear();
    // The rows hold indexes into the list just emptied, so they must go with it. The preferences
    // are left as they were.
    m_merged.Init();
    return kRynOk;
}

int RynPack::Query(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    if (data->IsName("RynDataCodecFeatures"))
        return m_merged.Query(data);
    if (data->IsName("RynDataPack"))
        return m_preferences.Query(data);
    return kRynNotSupported;
}

int RynPack::Set(RynData* data)
{
    if (data && data->IsName("RynDataPack"))
        return m_preferences.Set(data);
    return kRynNotSupported;
}

// The argument of a control request is a codec's index in m_kept, not a row number. The request
// goes to that codec once some row carries the index, so a kept codec without rows can't be
// reached this way.
int RynPack::Write(RynData* data)
{
    if (!data || !data->IsName("RynDataControl"))
        return RynLib::Write(data);
    const unsigned rows = RowCount();
    if (rows == 0)
        return kRynNotSupported;
    int64_t index = 0;
    data->QueryType64(RynDataControl::kArgument, &index);
    for (unsigned r = 0; r < rows; ++r) {
        bool ok = false;
        const int64_t position = RowValue(r, RynDataCodecFeatures::kPosition, &ok);
        // The ok flag matters because a failed read also yields 0, which would otherwise pass for
        // the first codec.
        if (ok && position == index && position >= 0 && size_t(position) < m_kept.size())
            return m_kept[size_t(position)]->Write(data);
    }
    // A request for a codec no row belongs to is refused rather than
    // dropped silently, so the caller learns nothing was shown.
    return kRynOutOfRange;
}

int RynPack::Do(RynData* source, RynData* target)
{
    const uint64_t start = GetPerformance() ? ZAVTime::GetSystemMicroseconds() : 0;
    int result = 3;
    if (source && target && source->IsName("RynDataVideoImage")) {
        if (target->IsName("RynDataVideoImage"))
            result = DoImage(source, target);
        else if (target->IsName("RynDataCodecFeatures"))
            result = Report(source, target);
    }
    if (GetPerformance())
        LogPerformance("Do Performance:", int64_t(ZAVTime::GetSystemMicroseconds() - start), source);
    return result;
}

int RynPack::DoImage(RynData* source, RynData* target)
{
    int64_t sourceFourcc = 0, targetFourcc = 0, width = 0, height = 0;
    source->QueryType64(RynDataVideoImage::kPixelFormat, &sourceFourcc);
    target->QueryType64(RynDataVideoImage::kPixelFormat, &targetFourcc);
    source->QueryType64(RynDataVideoImage::kWidth, &width);
    source->QueryType64(RynDataVideoImage::kHeight, &height);
    const bool compress = RynFourcc(uint32_t(sourceFourcc)).GetMediaType() == 1;
    // Preferences are looked up by the target's format when compressing and by the source's format
    // otherwise.
    const int64_t codecFourcc = compress ? targetFourcc : sourceFourcc;

    int64_t preferred = -1;
    int64_t prefRows = 0;
    m_preferences.QueryType64(RynDataPack::kRows, &prefRows);
    for (int64_t p = 0; p < prefRows; ++p) {
        int64_t code = 0;
        if (m_preferences.QueryType64N(RynDataPack::kCode, &code, unsigned(p)) != 0)
            continue;
        // The mask drops any sign extension: a format read as -1 is compared as 4294967295. The
        // first matching preference row ends the search.
        if (code == (codecFourcc & 0xFFFFFFFF)) {
            m_preferences.QueryType64N(RynDataPack::kCodec, &preferred, unsigned(p));
            break;
        }
    }

    const unsigned rows = RowCount();
    int64_t chosen = -1;
    for (unsigned r = 0; r < rows; ++r) {
        // The target format is checked only when compressing. Otherwise a row fits by its input
        // code alone, and the chosen codec has to deal with the target format itself.
        if (compress && RowValue(r, RynDataCodecFeatures::kOutputCode) != targetFourcc)
            continue;
        if (RowValue(r, RynDataCodecFeatures::kInputCode) != sourceFourcc)
            continue;
        const int64_t w = RowValue(r, RynDataCodecFeatures::kMaxWidth),
                      h = RowValue(r, RynDataCodecFeatures::kMaxHeight);
        // A zero in the row accepts any size; any other value must be equal, not just large
        // enough. A 1920 by 1080 row refuses a 1280 by 720 image.
        if ((w != 0 && w != width) || (h != 0 && h != height))
            continue;
        bool ok = false;
        const int64_t position = RowValue(r, RynDataCodecFeatures::kPosition, &ok);
        if (!ok || position == -1)
            continue;
        // Recorded before the preference test so that a fallback remains. With fitting rows at
        // positions 0, 2 and 4, no preference gives 0, preference 2 gives 2, and preference 3
        // matches none and ends with 4.
        chosen = position;
        if (preferred == -1 || position == preferred)
            break;
    }
    if (chosen < 0 || size_t(chosen) >= m_kept.size())
        return 3;
    return m_kept[size_t(chosen)]->Do(source, target);
}

// The source here describes the wanted result, so its format is compared with each row's output
// code. The first fitting row is copied to row 0 of the target; 3 means none fits.
int RynPack::Report(RynData* source, RynData* target)
{
    int64_t width = 0, height = 0, fourcc = 0;
    source->QueryType64(RynDataVideoImage::kWidth, &width);
    source->QueryType64(RynDataVideoImage::kHeight, &height);
    source->QueryType64(RynDataVideoImage::kPixelFormat, &fourcc);
    const unsigned rows = RowCount();
    for (unsigned r = 0; r < rows; ++r) {
        const int64_t w = RowValue(r, RynDataCodecFeatures::kMaxWidth),
                      h = RowValue(r, RynDataCodecFeatures::kMaxHeight);
        // Unlike in DoImage, a zero size in the image also matches, so a caller can ask about a
        // format without fixing its dimensions.
        if (!(w == 0 || w == width || width == 0) || !(h == 0 || h == height || height == 0))
            continue;
        if (RowValue(r, RynDataCodecFeatures::kOutputCode) != fourcc)
            continue;
        for (int key :
             {RynDataCodecFeatures::kInputCode, RynDataCodecFeatures::kOutputCode, RynDataCodecFeatures::kMaxWidth,
              RynDataCodecFeatures::kMaxHeight, RynDataCodecFeatures::kDisplayWidth,
              RynDataCodecFeatures::kDisplayHeight, RynDataCodecFeatures::kDirection, RynDataCodecFeatures::kPosition})
            target->SetType64N(key, RowValue(r, key), 0);
        RynPath name;
        m_merged.QueryTypePathN(RynDataCodecFeatures::kDisplayName, &name, r);
        target->SetTypePathN(RynDataCodecFeatures::kDisplayName, &name, 0);
        return 0;
    }
    return 3;
}

unsigned RynPack::RowCount()
{
    int64_t n = 0;
    m_merged.QueryType64(RynDataCodecFeatures::kRows, &n);
    return unsigned(n);
}

// Returns 0 both for a stored zero and for a failed read; pass ok where the two must be told
// apart. In the size checks a missing limit thus counts as any size.
int64_t RynPack::RowValue(unsigned row, int key, bool* ok)
{
    int64_t v = 0;
    const bool good = m_merged.QueryType64N(key, &v, row) == 0;
    if (ok)
        *ok = good;
    return good ? v : 0;
}
