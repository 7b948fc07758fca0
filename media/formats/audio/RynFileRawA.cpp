// Raw audio side file: header writer and checker, frame-addressed sample
// writes (consecutive frames append without seeking) and reads.
#include "media/formats/audio/RynFileRawA.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataMedia.h"

#include <algorithm>
#include <cstring>

namespace {
// Stores audio samples behind a fixed header and finds them again by video frame number. The write
// open saves the format, frame rate and start code from m_media in the header; the read open loads
// them back and works out the frame count from the file's size. Positions are then computed from
// m_media and m_dataStart, so one of the two opens has to come before any transfer. Writing keeps
// m_nextFrame to avoid needless seeks, while reading seeks for each frame.
const char kHeaderMagic[4] = {'z', 'a', 'v', 'h'};
// Four characters with no terminating zero, so neither array may be passed to string functions.
const char kDataMagic[4] = {'z', 'a', 'v', 'd'};
} // namespace

RynFileRawA::RynFileRawA() : RynFileRaw(kHeaderMagic, kDataMagic), m_nextFrame(0)
{
    SetName("RynFileRawA");
    AddExtension("zava", "Raw Audio File", 11, nullptr);
    AddToolkit("ZAV Raw Audio File Parser");
    // The codes come in pairs that spell each other backwards, such as "42ni" and "in24".
    for (const char* code : {"sowt", "twos", "42ni", "in24", "23ni", "in32", "23lf", "fl32", "46lf", "fl64"}) {
        // The first character lands in the highest byte, so "twos" becomes 0x74776F73.
        const uint32_t c = (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
                           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
        AddFourcc(false, "zava", c);
    }
}

RynFileRawA::~RynFileRawA() = default;

int RynFileRawA::OpenWrite()
{
    if (Seek(true, 0) != 0)
        return 5;
    ZAVTimeBase timeBase;
    m_media.QueryTypeTimeBase(RynDataMedia::kFrameRate, &timeBase);
    ZAVAudioBase format;
    m_media.QueryTypeAudioBase(RynDataMedia::kAudioFormat, &format);
    int64_t startCode = 0;
    m_media.QueryType64(RynDataMedia::kFirstTimeCode, &startCode);
    uint8_t header[kHeaderSize] = {};
    PutHeaderStart(header, timeBase, startCode);
    // These five 32-bit fields follow the start code, which OpenRead takes from bytes 28 to 35.
    // OpenRead uses the same offsets, so both sides must change together.
    Put<int32_t>(header, 36, format.GetSampleRate());
    Put<int32_t>(header, 40, format.GetChannels());
    Put<int32_t>(header, 44, format.GetBigEndian());
    Put<int32_t>(header, 48, format.GetBytesPerSample());
    Put<int32_t>(header, 52, format.GetFloat());
    if (!WriteHeader(header))
        return 5;
    m_dataStart = static_cast<int64_t>(kDataStart);
    // Frame 0 is then written without a seek, which relies on WriteHeader leaving the file
    // positioned at the first sample.
    m_nextFrame = 0;
    return 0;
}

int RynFileRawA::OpenRead()
{
    uint8_t header[kHeaderSize];
    uint64_t headerSize = 0;
    const int status = ReadHeader(header, &headerSize);
    if (status != 0)
        return status;
    const int32_t channels = Get<int32_t>(header, 40);
    const int32_t bytesPerSample = Get<int32_t>(header, 48);
    // Byte positions come from channels x sample width, so a count the
    // format cannot hold would put every read on the wrong bytes.
    if (channels < 0 || channels > ZAVAudioBase::kMaxChannels || bytesPerSample < 0 || bytesPerSample > 8)
        return 18;
    // The 12 bytes are the data chunk's own header; a header size of 1,024 puts the first sample
    // at 1,036.
    m_dataStart = static_cast<int64_t>(headerSize + 12);
    ZAVAudioBase format;
    format.SetSampleRate(Get<int32_t>(header, 36));
    format.SetBytesPerSample(bytesPerSample);
    format.SetChannels(channels);
    format.SetBigEndian(Get<int32_t>(header, 44));
    format.SetFloat(Get<int32_t>(header, 52));
    m_media.SetTypeAudioBase(RynDataMedia::kAudioFormat, format);
    RynFourcc fourcc;
    // The audio code is not stored in the file but derived from sample width, byte order and float
    // flag.
    const uint32_t code = fourcc.SetAudio(bytesPerSample, format.GetBigEndian(), format.GetFloat());
    m_media.SetType64(RynDataMedia::kAudioCode, code);
    const ZAVTimeBase timeBase(Get<int64_t>(header, 12), Get<int64_t>(header, 20));
    m_media.SetTypeTimeBase(RynDataMedia::kFrameRate, timeBase);
    const int64_t fileSize = GetFileSize();
    // The range check above makes these casts valid; a negative count would turn into a huge
    // unsigned one.
    const uint64_t frameBytes = static_cast<uint64_t>(channels) * static_cast<uint64_t>(bytesPerSample);
    // A file that ends at or before the first sample gives zero here instead of wrapping round.
    const uint64_t bytes = fileSize > m_dataStart ? static_cast<uint64_t>(fileSize - m_dataStart) : 0;
    // One sample across all channels is the unit, and an incomplete one at the end is dropped.
    // With 2 channels of 3 bytes, 288,000 bytes are 48,000 samples. A zero width or channel count
    // gives no samples rather than a division by zero.
    const uint64_t samples = frameBytes ? bytes / frameBytes : 0;
    uint64_t frames = 0;
    if (timeBase.GetFrameDuration() != 0 && format.GetSampleRate() > 0)
        frames = format.SamplesToFrames(samples, timeBase.GetFrameTimeScale(), timeBase.GetFrameDuration());
    m_media.SetType64(RynDataMedia::kFrameCount, static_cast<int64_t>(frames));
    m_media.SetType64(RynDataMedia::kFirstTimeCode, Get<int64_t>(header, 28));
    int64_t fileTime = 0;
    m_file.QueryType64(RynDataFile::kCreationTime, &fileTime);
    m_media.SetType64(RynDataMedia::kCreationTime, fileTime);
    m_nextFrame = 0;
    return 0;
}

// Computes each position from frame 0, so rounding never adds up. At 48,000 Hz with scale 30000
// and duration 1001, frame 1 starts at sample 1,601 (1,601.6 cut down) and frame 5 at exactly
// 8,008. With 4 channels of 3 bytes and data starting at 1,036, frame 1 is at 1,036 + 1,601 * 12 =
// 20,248. On failure *position is left as it was.
bool RynFileRawA::FramePosition(int64_t frame, uint64_t* position)
{
    ZAVTimeBase timeBase;
    ZAVAudioBase format;
    if (frame < 0 || m_media.QueryTypeTimeBase(RynDataMedia::kFrameRate, &timeBase) != 0 ||
        m_media.QueryTypeAudioBase(RynDataMedia::kAudioFormat, &format) != 0)
        return false;
    const int64_t scale = timeBase.GetFrameTimeScale();
    const int64_t duration = timeBase.GetFrameDuration();
    // Rejected before the casts to unsigned below; a scale of zero would also divide by zero.
    if (scale <= 0 || duration < 0 || format.GetSampleRate() < 0 || format.GetChannels() < 0 ||
        format.GetBytesPerSample() < 0)
        return false;
    // Multiplying before dividing keeps the fraction until the end, and the product can outgrow 64
    // bits for large frame numbers.
    const unsigned __int128 first = static_cast<unsigned __int128>(static_cast<uint64_t>(format.GetSampleRate())) *
                                    static_cast<uint64_t>(duration) * static_cast<uint64_t>(frame) /
                                    static_cast<uint64_t>(scale);
    const unsigned __int128 at = static_cast<uint64_t>(m_dataStart) +
                                 first * static_cast<uint64_t>(format.GetChannels()) *
                                     static_cast<uint64_t>(format.GetBytesPerSample());
    if (at > static_cast<unsigned __int128>(INT64_MAX))
        return false;
    *position = static_cast<uint64_t>(at);
    return true;
}

int RynFileRawA::Write(RynData* data)
{
    if (!data || !data->IsName("RynDataBlip"))
        return kRynNotSupported;
    int64_t frame = 0;
    data->QueryType64(RynDataBlip::kFrameNumber, &frame);
    // A frame that follows the last one goes where the file position already is, so block sizes
    // decide where it lands. They must match FramePosition for later seeks to agree: in the
    // 30000/1001 example, frame 0 holds 1,601 samples and frame 1 holds 1,602.
    if (frame != static_cast<int64_t>(m_nextFrame)) {
        uint64_t position = 0;
        // The upper limit is there because m_nextFrame has 32 bits; negative numbers are turned
        // down by FramePosition.
        if (frame > UINT32_MAX || !FramePosition(frame, &position) || Seek(true, position) != 0)
            return kRynIoFailure;
        // Recorded as soon as the seek succeeds, so a return for a null address below leaves the
        // counter and the file position in step.
        m_nextFrame = static_cast<uint32_t>(frame);
    }
    int64_t address = 0, size = 0;
    data->QueryType64(RynDataBlip::kSampleAddress, &address);
    data->QueryType64(RynDataBlip::kSampleBytes, &size);
    if (!address)
        return kRynNoMemory;
    if (size > 0 && !WriteBytes(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), static_cast<uint64_t>(size), 0, false))
        return kRynIoFailure;
    m_nextFrame = static_cast<uint32_t>(frame + 1);
    return kRynOk;
}

int RynFileRawA::Read(RynData* data)
{
    if (!data || !data->IsName("RynDataBlip"))
        return kRynNotSupported;
    // The requested number is saved and put back, so it survives whatever Restamp does to the
    // record.
    int64_t frame = 0;
    data->QueryType64(RynDataBlip::kFrameNumber, &frame);
    data->Restamp();
    data->SetType64(RynDataBlip::kFrameNumber, frame);
    uint64_t position = 0;
    if (!FramePosition(frame, &position))
        return kRynIoFailure;
    ZAVTimeBase timeBase;
    ZAVAudioBase format;
    m_media.QueryTypeTimeBase(RynDataMedia::kFrameRate, &timeBase);
    m_media.QueryTypeAudioBase(RynDataMedia::kAudioFormat, &format);
    const unsigned __int128 bytes =
        static_cast<unsigned __int128>(format.SamplesInFrame(frame, timeBase.GetFrameTimeScale(), timeBase.GetFrameDuration())) *
        static_cast<uint64_t>(format.GetChannels()) * static_cast<uint64_t>(format.GetBytesPerSample());
    // The size is set before the address is queried, so the address used below is the one the
    // record gives for this size.
    if (bytes > static_cast<unsigned __int128>(RynDataBlip::kMaxBytes) ||
        data->SetType64(RynDataBlip::kSampleBytes, static_cast<int64_t>(bytes)) != 0)
        return kRynIoFailure;
    data->SetTypeAudioBase(RynDataBlip::kAudioFormat, format);
    data->SetTypeTimeBase(RynDataBlip::kFrameRate, timeBase);
    int64_t address = 0;
    data->QueryType64(RynDataBlip::kSampleAddress, &address);
    if (!address)
        return kRynIoFailure;
    // A frame that runs past the end of the file takes what is there; the
    // rest is silence. Nothing at all there is a failed read.
    const int64_t fileSize = GetFileSize();
    // A frame starting at or past the end gives zero; the comparison keeps the unsigned
    // subtraction from wrapping.
    const uint64_t available = fileSize > 0 && static_cast<uint64_t>(fileSize) > position
                                   ? static_cast<uint64_t>(fileSize) - position
                                   : 0;
    const uint64_t take = std::min<uint64_t>(static_cast<uint64_t>(bytes), available);
    uint8_t* out = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address));
    // If 19,212 bytes are wanted and 12,000 are there, the last 7,212 are zeroed. A frame wholly
    // past the end is zeroed too before the call fails.
    if (take < static_cast<uint64_t>(bytes))
        memset(out + take, 0, static_cast<size_t>(static_cast<uint64_t>(bytes) - take));
    if (take == 0 || Seek(true, position) != 0 || !ReadBytes(out, take, 0))
        return kRynIoFailure;
    return kRynOk;
}
