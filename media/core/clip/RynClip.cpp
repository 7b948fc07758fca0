// The clip module: parser choice, side files, still sequences and the
// routing of video, audio and ancillary data.
#include "media/core/clip/RynClip.h"

#include "base/common/ZAVTime.h"
#include "base/system/ZAVAutoLock.h"
#include "media/core/data/RynDataAncillary.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataMediaFeatures.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/file/RynIoFile.h"
#include "media/core/file/RynIoFileUnbuffered.h"
#include "media/core/clip/RynParserRegistry.h"
#include "media/core/ZAVVideoFormat.h"

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

namespace {

// Asks for one direction only: key 2 for writing, key 3 for reading.
RynDataFile FileDataFor(const RynPath& path, bool write)
{
    RynDataFile f;
    f.SetTypePath(RynDataFile::kPath, &path);
    f.SetType64(write ? 2 : 3, 1);
    return f;
}

// The text after the last '.', upper-cased character by character.
std::u16string UpperExtension(const RynPath& path)
{
    std::u16string t = path.GetUtf16();
    const size_t dot = t.rfind(u'.');
    std::u16string e = dot == std::u16string::npos ? std::u16string() : t.substr(dot + 1);
    for (char16_t& c : e)
        c = static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
    return e;
}

// Used on preferred extensions so that they compare with UpperExtension regardless of case.
std::u16string Upper(const RynPath& text)
{
    std::u16string e = text.GetUtf16();
    for (char16_t& c : e)
        c = static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
    return e;
}

// A failed query counts as no audio.
bool HasChannels(RynData& media)
{
    ZAVAudioBase audio;
    return media.QueryTypeAudioBase(RynDataMedia::kAudioFormat, &audio) == 0 && audio.GetChannels() > 0;
}

// Atomic because the observer may be changed while clips on other threads open or close.
std::atomic<RynClip::WriteObserver> gWriteObserver{nullptr};

void TellWriteObserver(const RynPath& path, bool writing)
{
    // Loaded once into a local, so a change to null between the test and the call cannot lead to a
    // call through null.
    if (RynClip::WriteObserver observer = gWriteObserver.load())
        observer(path, writing);
}

// Wording for the log only; both caption slots share one word.
const char* SideName(int slot)
{
    return slot == RynClip::kSideAudioSlot ? "audio" : "caption";
}

} // namespace

RynClip::RynClip()
    : m_io{}, m_parser{}, m_open(0), m_flags(0), m_pathRecorded(0), m_captionsToMain(0), m_sideFileStatus(0)
{
    SetName("RynClip");
}

RynClip::~RynClip()
{
    // Named with its class because virtual calls in a destructor do not reach a derived class
    // anyway. It releases the modules that are still held, including those of a failed open.
    RynClip::Close();
}

bool RynClip::IsOpen()
{
    return m_open != 0;
}

uint64_t RynClip::GetFlags()
{
    return m_flags;
}

int RynClip::GetSideFileStatus()
{
    return m_sideFileStatus;
}

// Answers from the description objects under the access lock. Media questions go through
// QueryMedia, which merges in side audio and overrides.
int RynClip::Query(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    ZAVAutoLock guard(&m_accessLock);
    if (data->IsName("RynDataClip"))
        return m_clip.Query(data);
    if (data->IsName("RynDataFile"))
        return m_file.Query(data);
    if (data->IsName("RynDataMedia"))
        return QueryMedia(data);
    if (data->IsName("RynDataMediaFeatures")) {
        // The registry is built on demand, so features can be asked for before a clip has been
        // opened.
        const int status = BuildParserRegistry();
        if (status != 0)
            return status;
        return RynParserRegistry::Registry()->Query(data);
    }
    return kRynNotSupported;
}

int RynClip::Set(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    ZAVAutoLock guard(&m_accessLock);
    if (data->IsName("RynDataClip"))
        return m_clip.Set(data);
    if (data->IsName("RynDataMedia"))
        return m_media.Set(data);
    if (data->IsName("RynDataFile"))
        return m_file.Set(data);
    return kRynNotSupported;
}

// Starts from the main file's description, replaces the audio format and code with those of the
// side audio file when reading, and applies the clip's overrides last so that they win.
int RynClip::QueryMedia(RynData* data)
{
    int result = m_media.Query(data);
    if (m_parser[kSideAudioSlot] && m_file.GetBool(RynDataFile::kRead)) {
        RynDataMedia side;
        {
            // ReadAudio uses this parser under the same lock and does not take the access lock, so
            // the access lock alone would not keep the two apart.
            ZAVAutoLock audio(&m_audioLock);
            result = m_parser[kSideAudioSlot]->Query(&side);
        }
        ZAVAudioBase format;
        if (side.QueryTypeAudioBase(RynDataMedia::kAudioFormat, &format) == 0)
            data->SetTypeAudioBase(RynDataMedia::kAudioFormat, format);
        int64_t code = 0;
        if (side.QueryType64(RynDataMedia::kAudioCode, &code) == 0)
            data->SetType64(RynDataMedia::kAudioCode, code);
    }
    // A bit mask: 2 replaces the frame rate, 4 the field mode and 8 the pixel aspect, so 6
    // replaces the first two. Bit 1 concerns single images and is handled in ReadVideo.
    const int64_t overrides = m_clip.Get64(RynDataClip::kOverrides);
    if (overrides & 2)
        data->SetTypeTimeBase(RynDataMedia::kFrameRate, m_clip.GetTimeBase(RynDataClip::kFrameRate));
    if (overrides & 4)
        data->SetType64(RynDataMedia::kFieldMode, m_clip.Get64(RynDataClip::kFieldMode));
    if (overrides & 8)
        data->SetTypeRect(RynDataMedia::kPixelAspect, m_clip.GetRect(RynDataClip::kPixelAspect));
    return result;
}

// Resets the counters and flags, builds the parser registry, then runs the read or the write
// sequence. m_open is set only if that succeeds; after a failure the modules made so far stay in
// their slots until the next Open or Close releases them.
int RynClip::Open()
{
    ZAVAutoLock guard(&m_accessLock);
    const RynPath path = m_file.GetPath(RynDataFile::kPath);
    if (path.IsEmpty())
        return kRynIoFailure;
    Message("Open: %s\n", m_typeName);
    if (m_open)
        return kRynAlreadyOpen;
    m_flags = 0;
    m_sideFileStatus = 0;
    m_videoWritten = 0;
    m_audioWritten = 0;
    const int status = BuildParserRegistry();
    if (status != 0)
        return status;
    // Modules left by a failed earlier open go before new ones are made.
    ReleaseModules();
    const bool write = m_file.GetBool(RynDataFile::kWrite);
    const bool read = m_file.GetBool(RynDataFile::kRead);
    // One clip reads or writes, never both: the two sequences would make
    // two main parsers over the same file.
    if (write && read)
        return kRynNotSupported;
    int result = 0;
    if (write)
        result = OpenForWrite();
    if (read)
        result = OpenForRead();
    if (result == 0)
        m_open = 1;
    // Only a successful open for writing is announced. The access lock is still held during this
    // call, unlike in Close.
    if (result == 0 && write)
        TellWriteObserver(path, true);
    return result;
}

// Opens the main file and its parser, derives the clip's kind from the frame count, then looks for
// side audio and caption files and finally counts the files of a sequence. The order matters
// because each step uses the flags and the media description left by the ones before.
int RynClip::OpenForRead()
{
    const RynPath path = m_file.GetPath(RynDataFile::kPath);
    // Unbuffered (key 10) on reading: the parser reads through the system
    // cache as ever, and large uncompressed frames come straight from the
    // disk into the frames' memory where the file system allows it (the
    // playout of a movie that does not fit the page cache).
    const bool direct = m_file.GetBool(RynDataFile::kUnbuffered);
    // The main module gets a copy with the unbuffered key off, since it must open in the buffered
    // way even when direct reads are wanted as well.
    RynDataFile buffered;
    m_file.Query(&buffered);
    buffered.SetType64(RynDataFile::kUnbuffered, 0);
    auto* main = new RynIoFile;
    m_io[kMain] = main;
    int status = main->Set(&buffered);
    if (status == 0)
        status = main->Open();
    if (status != 0)
        return status;
    if (direct)
        main->OpenDirectReads();
    // This takes over the module's own description, in which the unbuffered key was switched off,
    // so the caller's choice is put back afterwards.
    main->Query(&m_file);
    m_file.SetType64(RynDataFile::kUnbuffered, direct ? 1 : 0);

    m_parser[kMain] = OpenParserForFile(path, &m_file, nullptr, m_io[kMain]);
    if (!m_parser[kMain])
        return 7;
    int result = m_parser[kMain]->Query(&m_media);

    // One frame is taken for a member of a sequence until the count at the end says otherwise,
    // more than one is a movie, and 0 leaves both flags clear.
    const int64_t n = m_media.Get64(RynDataMedia::kFrameCount);
    if (n == 1)
        m_flags |= kSequence;
    else if (n > 1)
        m_flags |= kFrames;

    if (HasChannels(m_media)) {
        if (n == 0) {
            // A file of audio only is shown as NTSC-rate video frames.
            m_media.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(30000, 1001));
            const ZAVAudioBase audio = m_media.GetAudioBase(RynDataMedia::kAudioFormat);
            // Ten seconds at 48000 Hz, 480000 samples, come to 299 frames, as the conversion drops
            // the fraction.
            m_media.SetType64(RynDataMedia::kFrameCount, static_cast<int64_t>(audio.SamplesToFrames(
                                     static_cast<uint64_t>(m_media.Get64(RynDataMedia::kAudioSamples)), 30000, 1001)));
            m_media.SetType64(RynDataMedia::kWidth, 720);
            m_media.SetType64(RynDataMedia::kHeight, 486);
        }
        m_flags |= kAudio;
    } else {
        // With neither audio nor frames there is nothing to play.
        if (n == 0)
            return 3;
        RynPath side;
        // Reached only when the main file has no audio of its own, so a side file does not compete
        // with it. The kSequence flag, set above, selects how the search is done.
        if (FindSideAudioFile(path, m_flags, &side)) {
            RynDataFile sideFile = FileDataFor(side, false);
            m_io[kSideAudioSlot] = new RynIoFile;
            result = m_io[kSideAudioSlot]->Set(&sideFile);
            if (result == 0)
                result = m_io[kSideAudioSlot]->Open();
            if (result == 0) {
                m_parser[kSideAudioSlot] = OpenParserForFile(side, &sideFile, &m_media, m_io[kSideAudioSlot]);
                if (m_parser[kSideAudioSlot]) {
                    RynDataMedia sideMedia;
                    result = m_parser[kSideAudioSlot]->Query(&sideMedia);
                    if (HasChannels(sideMedia))
                        m_flags |= kSideAudio;
                }
            }
        }
    }

    // Both kinds may be present and both stay open; ReadAncillary chooses between them for each
    // frame. Failures here do not touch the result, so a caption file that no parser takes does
    // not stop the clip from opening.
    for (int index = 0; index < 2; ++index) {
        RynPath captions;
        if (!FindSideCaptionFile(path, m_flags, index, &captions))
            continue;
        const int slot = index == 0 ? kScc : kMcc;
        RynDataFile captionFile = FileDataFor(captions, false);
        m_io[slot] = new RynIoFile;
        m_io[slot]->Set(&captionFile);
        m_io[slot]->Open();
        // The clip's description goes with it: an SCC has no rate of its own,
        // and its labels count frames at the clip's rate, as the clip asks.
        m_parser[slot] = OpenParserForFile(captions, &captionFile, &m_media, m_io[slot]);
        if (m_parser[slot])
            m_flags |= kCaptions;
    }
    // Captions inside the main file count too, even when no side file was found.
    if (m_media.GetBool(RynDataMedia::kHasCaptions))
        m_flags |= kCaptions;

    // Counts upward from the opened file until a number is missing. Opening number 7 with files 7
    // to 10 present gives 4; files below 7 are not counted, and a gap ends the clip.
    if (n == 1) {
        int64_t count = 1;
        RynPath p = path;
        for (;;) {
            int number = 0, digits = 0;
            if (!p.GetSequenceNumber(&number, &digits))
                break;
            if (!p.SetSequenceNumber(number + 1, digits, true))
                break;
            if (!FileCanBeOpened(p))
                break;
            ++count;
        }
        // A lone file is a still, which ReadVideo reads through the main parser instead of
        // building a path per frame. The side file searches above have already run with kSequence
        // set.
        if ((m_flags & kSequence) && count == 1) {
            m_flags &= ~static_cast<uint64_t>(kSequence);
            m_flags |= kStill;
        }
        m_media.SetType64(RynDataMedia::kFrameCount, count);
    }
    return result;
}

// Fills one slot with a module and a parser for a new side file. It returns nothing: a failure is
// logged and kept for GetSideFileStatus, and whatever was made stays in the slot for
// ReleaseModules.
void RynClip::OpenSideForWrite(int slot, const RynPath& sidePath)
{
    RynDataFile sideFile = FileDataFor(sidePath, true);
    m_io[slot] = new RynIoFile;
    int status = m_io[slot]->Set(&sideFile);
    if (status == 0)
        status = m_io[slot]->Open();
    if (status == 0) {
        m_parser[slot] = OpenParserForFile(sidePath, &sideFile, &m_media, m_io[slot]);
        if (!m_parser[slot])
            status = 7;
    }
    if (status != 0) {
        // The clip still records its main file, but the engine must learn
        // that this stream is not being kept.
        m_sideFileStatus = status;
        const std::string text = sidePath.GetUtf8();
        Message("Open: %s: cannot open the %s file %s (%d)\n", m_typeName, SideName(slot), text.c_str(), status);
    }
}

// Creates the main file and finds a parser able to write it, then sets up the side files. For a
// sequence the main file serves just to find the parser and its flags and is removed again, as
// WriteVideo opens a file for each frame.
int RynClip::OpenForWrite()
{
    const RynPath path = m_file.GetPath(RynDataFile::kPath);
    // Unbuffered (key 10): large aligned writes go straight from the frames'
    // memory to the disk (O_DIRECT where the file system takes it, buffered
    // otherwise), with the module's blocks for the small unaligned rest.
    if (m_file.GetBool(RynDataFile::kUnbuffered))
        m_io[kMain] = new RynIoFileUnbuffered;
    else
        m_io[kMain] = new RynIoFile;
    int status = m_io[kMain]->Set(&m_file);
    if (status == 0)
        status = m_io[kMain]->Open();
    if (status != 0)
        return status;
    // Takes back the module's description after opening, so the parser is given the file as it was
    // really opened.
    m_io[kMain]->Query(&m_file);

    int64_t entryFlags = 0;
    m_parser[kMain] = OpenParserForFile(path, &m_file, &m_media, m_io[kMain], &entryFlags);
    if (!m_parser[kMain])
        return 7;
    // Replaces the flags as a whole with those of the registry row whose parser opened, so
    // anything added to them must come after this line.
    m_flags = static_cast<uint64_t>(entryFlags);
    if (!(m_flags & kWritable))
        return 7;
    if (HasChannels(m_media))
        m_flags |= kAudio;

    if (m_flags & kSequence) {
        // Every frame becomes a file of its own; the file made at the base
        // path goes again.
        m_parser[kMain]->Close();
        // The parser goes before the module it was attached to, since closing it may still use
        // that module.
        delete m_parser[kMain];
        m_parser[kMain] = nullptr;
        RynDataFile made;
        // The module's current settings are read, changed and set again, so that only the delete
        // request differs. It has to be set before Close, which acts on it.
        m_io[kMain]->Query(&made);
        made.SetType64(RynDataFile::kDeleteOnClose, 1);
        m_io[kMain]->Set(&made);
        m_io[kMain]->Close();
        delete m_io[kMain];
        m_io[kMain] = nullptr;
    }
    // A sequence has no main module at this point; WriteVideo records the path of its first
    // written frame instead.
    if (m_io[kMain]) {
        m_clip.SetTypePath(RynDataClip::kPath, &path);
        m_pathRecorded = 1;
    }

    // A separate audio file is made only for formats that cannot hold the sound with the pictures:
    // .wav beside a sequence, .zava beside a file whose registry row asks for side audio.
    if ((m_flags & kAudio) && m_clip.GetBool(RynDataClip::kAudioUsed) && (m_flags & (kSequence | kSideAudio))) {
        RynPath side = path;
        side.SetExtensionNarrow((m_flags & kSequence) ? "wav" : "zava");
        OpenSideForWrite(kSideAudioSlot, side);
    }

    if (m_clip.GetBool(RynDataClip::kAncillaryUsed)) {
        // Must be tested before the flag is set below; here it still tells whether the main format
        // itself can hold captions.
        if (m_flags & kCaptions)
            m_captionsToMain = 1;
        const char* exts[2] = {"scc", "mcc"};
        for (int index = 0; index < 2; ++index) {
            RynPath captions = path;
            captions.SetExtensionNarrow(exts[index]);
            OpenSideForWrite(index == 0 ? kScc : kMcc, captions);
        }
        m_flags |= kCaptions;
    }
    return 0;
}

// A single file looks for its own name with the extension wav, then zava. A sequence takes the
// first file in its folder with either extension, whatever its name.
bool RynClip::FindSideAudioFile(const RynPath& path, uint64_t flags, RynPath* out)
{
    if (!(flags & kSequence)) {
        for (const char* ext : {"wav", "zava"}) {
            RynPath p = path;
            p.SetExtensionNarrow(ext);
            if (FileCanBeOpened(p)) {
                *out = p;
                return true;
            }
        }
        return false;
    }
    RynPath folder;
    path.Split(&folder, nullptr, nullptr);
    // A bare file name has an empty folder part, which opendir would refuse, so the current
    // directory is listed.
    const std::string listed = folder.IsEmpty() ? std::string(".") : folder.GetUtf8();
    DIR* dir = opendir(listed.c_str());
    if (!dir)
        return false;
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir))
        names.emplace_back(e->d_name);
    closedir(dir);
    // Name order, as the listing of the system this came from gives it.
    std::sort(names.begin(), names.end());
    // These paths name no real files; they just carry the extensions to compare with.
    const RynPath wav("x.wav"), zava("x.zava");
    for (const std::string& name : names) {
        const RynPath entry(name.c_str());
        if (entry.IsSameExtension(wav) || entry.IsSameExtension(zava)) {
            RynPath joined(name.c_str());
            // readdir gives bare names, so the folder is put back in front.
            joined.PrependDirectory(folder);
            *out = joined;
            return true;
        }
    }
    return false;
}

bool RynClip::FindSideCaptionFile(const RynPath& path, uint64_t flags, int index, RynPath* out)
{
    RynPath p = path;
    // A sequence has one caption file for all its frames, so the frame number is taken out of the
    // name first.
    if (flags & kSequence)
        p.RemoveSequenceNumber();
    p.SetExtensionNarrow(index == 0 ? "scc" : "mcc");
    if (!FileCanBeOpened(p))
        return false;
    *out = p;
    return true;
}

// Tests by opening the file for reading, so one that exists but cannot be read counts as absent.
bool RynClip::FileCanBeOpened(const RynPath& path)
{
    RynDataFile f = FileDataFor(path, false);
    RynIoFile io;
    return io.Set(&f) == 0 && io.Open() == 0;
}

// Frame n is counted from the number in the base path: base 100 and n 5 give 105. Fails without
// touching out when the path has no number, the number does not fit, or the file cannot be opened.
bool RynClip::MakeSequenceFramePath(const RynPath& base, int64_t n, RynPath* out)
{
    RynPath p = base;
    int number = 0, digits = 0;
    if (!p.GetSequenceNumber(&number, &digits))
        return false;
    // Added in 64 bits so that a large frame number is caught by the range test instead of
    // overflowing an int.
    const int64_t wanted = static_cast<int64_t>(number) + n;
    if (wanted < 0 || wanted > INT32_MAX || !p.SetSequenceNumber(static_cast<int>(wanted), digits, true))
        return false;
    if (!FileCanBeOpened(p))
        return false;
    *out = p;
    return true;
}

RynLib* RynClip::CreateParserByName(const RynPath& typeName)
{
    char name[RynBase::kNameSize] = {};
    typeName.GetNarrow(name, sizeof name);
    return RynParserRegistry::CreateByName(name);
}

// Makes a parser, gives it its descriptions, attaches the file module as link 1 and opens it. The
// first failing step skips the rest. A null result lets OpenParserForFile hand the same module to
// the next candidate, so the module stays with the caller.
RynLib* RynClip::CreateParser(const RynPath& typeName, RynData* first, RynData* second, RynLib* io)
{
    RynLib* parser = CreateParserByName(typeName);
    if (!parser)
        return nullptr;
    int r = parser->Set(first);
    if (r == 0 && second)
        r = parser->Set(second);
    if (r == 0)
        r = parser->AttachLib(io, 1);
    // What is attached to the clip at link 0 is passed on to the parser, and the performance
    // switch goes with it.
    if (RynLib* sink = GetLib(0)) {
        if (r == 0)
            r = parser->AttachLib(sink, 0);
        if (r == 0)
            parser->SetPerformance(GetPerformance());
    }
    if (r == 0)
        r = parser->Open();
    if (r == 0)
        return parser;
    parser->Close();
    delete parser;
    return nullptr;
}

// Finds a parser by file extension. A preference in the clip data is tried first, then the
// registry rows in order until one parser opens the file. Returns null if none does.
RynLib* RynClip::OpenParserForFile(const RynPath& path, RynData* first, RynData* second, RynLib* io, int64_t* flags)
{
    RynPath preferred;
    bool havePreferred = false;
    const int64_t rows = m_clip.Get64(RynDataClip::kPreferenceRows);
    const std::u16string pathExt = UpperExtension(path);
    for (int64_t r = 0; r < rows && !havePreferred; ++r) {
        RynPath ext;
        if (m_clip.QueryTypePathN(RynDataClip::kPreferredExtension, &ext, static_cast<unsigned>(r)) != 0)
            continue;
        // The path's extension has no dot here, so preference rows must be written without one, in
        // any case.
        if (Upper(ext) != pathExt)
            continue;
        if (m_clip.QueryTypePathN(RynDataClip::kPreferredParser, &preferred, static_cast<unsigned>(r)) == 0)
            havePreferred = true;
        // The first row for this extension decides, even if its parser name could not be read.
        break;
    }

    RynDataMediaFeatures* registry = RynParserRegistry::Registry();
    int64_t count = 0;
    registry->QueryType64(RynDataMediaFeatures::kExtCount, &count);
    // Pass 0 tries only the preferred parser and is skipped when there is none. Pass 1 tries all
    // rows with this extension, so a preferred parser that refuses the file does not keep the
    // others from it.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0 && !havePreferred)
            continue;
        for (int64_t row = 0; row < count; ++row) {
            const unsigned r = static_cast<unsigned>(row);
            RynPath ext;
            if (registry->QueryTypePathN(RynDataMediaFeatures::kExtension, &ext, r) != 0)
                continue;
            // Registry extensions may be stored without a dot; adding it gives IsSameExtension a
            // text with an extension to compare.
            if (!ext.ContainsChar(u'.'))
                ext.PrependNarrow(".");
            if (!path.IsSameExtension(ext))
                continue;
            RynPath type;
            if (registry->QueryTypePathN(RynDataMediaFeatures::kExtParser, &type, r) != 0)
                continue;
            if (pass == 0 && type != preferred)
                continue;
            int64_t entryFlags = 0;
            if (registry->QueryType64N(RynDataMediaFeatures::kExtFlags, &entryFlags, r) != 0)
                continue;
            if (RynLib* parser = CreateParser(type, first, second, io)) {
                // Set from the row that succeeded; if no parser opens, the caller's value stays as
                // it was.
                if (flags)
                    *flags = entryFlags;
                return parser;
            }
        }
    }
    return nullptr;
}

// Routes by data type. Other types, and ancillary data on a clip without captions, answer 3. The
// clock is read only when performance logging is on.
int RynClip::Read(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    const bool timed = GetPerformance();
    const uint64_t start = timed ? ZAVTime::GetSystemMicroseconds() : 0;
    int result = 3;
    if (data->IsName("RynDataVideoImage"))
        result = ReadVideo(data);
    else if (data->IsName("RynDataBlip"))
        result = ReadAudio(data);
    else if (data->IsName("RynDataAncillary") && (m_flags & kCaptions))
        result = ReadAncillary(data);
    if (timed)
        LogPerformance("Read Performance:", static_cast<int64_t>(ZAVTime::GetSystemMicroseconds() - start), data);
    return result;
}

// Movies and stills go through the shared main parser under the video lock; a sequence opens the
// file of the wanted frame afresh on each call. The clip's overrides are then put on the image.
int RynClip::ReadVideo(RynData* image)
{
    int result = 3;
    if (m_flags & (kFrames | kStill)) {
        ZAVAutoLock video(&m_videoLock);
        if (m_parser[kMain])
            result = m_parser[kMain]->Read(image);
    } else if (m_flags & kSequence) {
        const int64_t frame = static_cast<uint32_t>(image->Get64(RynDataVideoImage::kFrameNumber));
        RynPath framePath;
        // A frame whose file is missing leaves the result at 3.
        if (MakeSequenceFramePath(m_file.GetPath(RynDataFile::kPath), frame, &framePath)) {
            // One parser and one module per frame, no lock: frames of a
            // sequence are independent files.
            RynDataFile frameFile = FileDataFor(framePath, false);
            RynIoFileUnbuffered io;
            result = io.Set(&frameFile);
            if (result == 0)
                result = io.Open();
            if (result == 0)
                result = io.Query(&frameFile);
            if (result == 0) {
                // The parser is declared inside the module's scope, so it is destroyed first and
                // does not outlive the module it is attached to.
                std::unique_ptr<RynLib> parser(OpenParserForFile(framePath, &frameFile, nullptr, &io));
                result = parser ? parser->Read(image) : 7;
            }
        }
    }
    const int64_t overrides = m_clip.Get64(RynDataClip::kOverrides);
    // Bit 1 replaces the image's row order; the other bits mean the same as in QueryMedia.
    if (overrides & 1)
        image->SetType64(RynDataVideoImage::kBottomUp, m_clip.Get64(RynDataClip::kBottomUp) != 0);
    if (overrides & 2)
        image->SetTypeTimeBase(RynDataVideoImage::kFrameRate, m_clip.GetTimeBase(RynDataClip::kFrameRate));
    if (overrides & 4)
        image->SetType64(RynDataVideoImage::kFieldMode, m_clip.Get64(RynDataClip::kFieldMode));
    if (overrides & 8)
        image->SetTypeRect(RynDataVideoImage::kPixelAspect, m_clip.GetRect(RynDataClip::kPixelAspect));
    return result;
}

// Runs a block through the processor at link 4 and then hands it to the sink at link 6, where
// these are attached. Each one that runs replaces the result; with neither attached the caller's
// result comes back unchanged.
int RynClip::AudioLinks(RynData* block, int result)
{
    if (RynLib* processor = GetLib(4)) {
        RynDataBlip scratch;
        result = processor->Do(block, &scratch);
        // The block takes the processed header; the scratch's samples go
        // with it.
        static_cast<RynData&>(*block) = static_cast<RynData&>(scratch);
    }
    if (RynLib* sink = GetLib(6))
        result = sink->Write(block);
    return result;
}

int RynClip::ReadAudio(RynData* block)
{
    int result = 3;
    // Sound inside the main file shares its parser with the pictures and therefore the video lock.
    // Side audio has a parser and a lock of its own, so reading it does not wait for a picture.
    if (((m_flags & kFrames) && !(m_flags & kSideAudio)) || (m_flags & kAudio)) {
        ZAVAutoLock video(&m_videoLock);
        if (m_parser[kMain])
            result = m_parser[kMain]->Read(block);
    } else if (m_flags & (kSideAudio | kSequence)) {
        ZAVAutoLock audio(&m_audioLock);
        if (m_parser[kSideAudioSlot])
            result = m_parser[kSideAudioSlot]->Read(block);
    }
    return AudioLinks(block, result);
}

// Asks the caption sources in turn until one holds something for this frame. Standard definition
// starts with the SCC file, other formats with the MCC file, and the main file comes last.
int RynClip::ReadAncillary(RynData* anc)
{
    const ZAVTimeBase rate = m_media.GetTimeBase(RynDataMedia::kFrameRate);
    const ZAVVideoFormat format(static_cast<int32_t>(m_media.Get64(RynDataMedia::kWidth)),
                                static_cast<int32_t>(m_media.Get64(RynDataMedia::kHeight)), rate.GetFrameTimeScale(),
                                rate.GetFrameDuration());
    const bool inMain = m_media.GetBool(RynDataMedia::kHasCaptions);
    // Index 0 is the unknown format and counts as not standard definition.
    const bool standard = format.GetIndex() > 0 && format.IsStandardDefinition();
    const int order[3] = {standard ? kScc : kMcc, standard ? kMcc : kScc, kMain};
    int result = 3;
    bool read = false;
    for (int slot : order) {
        if (!m_parser[slot] || (slot == kMain && !inMain))
            continue;
        // The main parser is also used for pictures and sound, so it needs their lock; the two
        // side parsers share the caption lock.
        ZAVAutoLock lock(slot == kMain ? &m_videoLock : &m_captionLock);
        if (slot == kMain) {
            result = m_parser[slot]->Read(anc);
        } else {
            // Side files are timed by time code: the clip's frame is found
            // at the clip's start time code plus its index. Each answers
            // only its own part (the SCC the pairs, the MCC the packet), so
            // the object starts empty for each.
            const int64_t index = anc->Get64(RynDataAncillary::kValue2);
            // Frame 10 of a clip whose first time code is 1000 asks for 1010. The caller's index
            // is put back after the read, so the next source starts from it again.
            anc->SetType64(RynDataAncillary::kValue2, index + m_media.Get64(RynDataMedia::kFirstTimeCode));
            anc->SetType64(RynDataAncillary::kCaptionBytes, kNoCaptionPairs);
            anc->SetType64(RynDataAncillary::kPacketBytes, 0);
            result = m_parser[slot]->Read(anc);
            anc->SetType64(RynDataAncillary::kValue2, index);
        }
        read = true;
        // A source with nothing for this frame lets the next one answer: a
        // capture keeps its SCC and MCC side by side, and one of them may
        // hold what the other lacks.
        if (result == 0 && HoldsCaptions(anc))
            break;
    }
    // Reports that a source was read without error, even if it held no captions for this frame.
    anc->SetType64(RynDataAncillary::kHasData, read && result == 0 ? 1 : 0);
    return result;
}

bool RynClip::HoldsCaptions(RynData* anc)
{
    // A packet counts by its size alone; the caption pairs are examined only without one.
    if (anc->Get64(RynDataAncillary::kPacketBytes) > 0)
        return true;
    // A pair holds captions when a byte is neither 0 nor the odd-parity null.
    const uint32_t pairs = static_cast<uint32_t>(anc->Get64(RynDataAncillary::kCaptionBytes));
    // Looks at the four bytes one by one: 0x80808080 holds nothing, while 0x80809420 is accepted
    // at its first byte, 0x20.
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t byte = (pairs >> shift) & 0xFF;
        if (byte != 0 && byte != 0x80)
            return true;
    }
    return false;
}

// Routes by data type like Read. A stream that is switched off answers success, so the caller need
// not know which streams are kept.
int RynClip::Write(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    // Streams the clip data switches off are answered at once, untimed.
    if (data->IsName("RynDataVideoImage") && !m_clip.GetBool(RynDataClip::kVideoUsed))
        return kRynOk;
    if (data->IsName("RynDataBlip") && !m_clip.GetBool(RynDataClip::kAudioUsed))
        return kRynOk;
    if (data->IsName("RynDataAncillary") &&
        (!m_clip.GetBool(RynDataClip::kAncillaryUsed) || data->Get64(RynDataAncillary::kHasData) == 0))
        return kRynOk;
    const bool timed = GetPerformance();
    const uint64_t start = timed ? ZAVTime::GetSystemMicroseconds() : 0;
    int result;
    if (data->IsName("RynDataVideoImage")) {
        result = WriteVideo(data);
        // Counted here because WriteVideo has several ways out. WriteAudio counts for itself,
        // since it also returns 0 when nothing was written.
        if (result == 0)
            ++m_videoWritten;
    } else if (data->IsName("RynDataBlip"))
        result = WriteAudio(data);
    else if (data->IsName("RynDataAncillary"))
        result = WriteAncillary(data);
    else
        result = RynLib::Write(data);
    if (timed)
        LogPerformance("Write Performance:", static_cast<int64_t>(ZAVTime::GetSystemMicroseconds() - start), data);
    return result;
}

int RynClip::WriteVideo(RynData* image)
{
    ZAVAutoLock video(&m_videoLock);
    const int64_t frame = image->Get64(RynDataVideoImage::kFrameNumber);
    // Frame 0 sets the start time code of the take; the description copied for each sequence frame
    // below carries it.
    if (frame == 0) {
        m_media.SetType64(RynDataMedia::kFirstTimeCode, image->Get64(RynDataVideoImage::kTimeCode));
        m_media.SetType64(RynDataMedia::kDropFrame, image->Get64(RynDataVideoImage::kDropFrame));
    }
    if (m_flags & kSequence) {
        RynPath p = m_file.GetPath(RynDataFile::kPath);
        p.SetSequenceNumber(0, static_cast<int>(m_clip.Get64(RynDataClip::kFrameDigits)), false);
        int number = 0, digits = 0;
        // The number is read back from the path and the frame added to it, in 64 bits so that the
        // range test sees the true sum.
        p.GetSequenceNumber(&number, &digits);
        const int64_t wanted = static_cast<int64_t>(number) + frame;
        if (wanted < 0 || wanted > INT32_MAX || !p.SetSequenceNumber(static_cast<int>(wanted), digits, true))
            return 8;   // the frame number does not fit the file names' digits
        if (!m_pathRecorded) {
            m_clip.SetTypePath(RynDataClip::kPath, &p);
            m_pathRecorded = 1;
        }
        // A copy, so that the frame count set for this one file does not change the clip's shared
        // description.
        RynDataMedia media;
        m_media.Query(&media);
        media.SetType64(RynDataMedia::kFrameCount, frame);
        RynDataFile frameFile = FileDataFor(p, true);
        RynIoFileUnbuffered io;
        int result = io.Set(&frameFile);
        if (result == 0)
            result = io.Open();
        if (result == 0)
            result = io.Query(&frameFile);
        if (result == 0) {
            std::unique_ptr<RynLib> parser(OpenParserForFile(p, &frameFile, &media, &io));
            result = parser ? parser->Write(image) : 7;
            // Closing the parser finishes the frame before its module
            // writes the last blocks and the file length.
            if (parser)
                parser->Close();
        }
        return result;
    }
    if (m_flags & (kFrames | kStill))
        return m_parser[kMain] ? m_parser[kMain]->Write(image) : 3;
    return 3;
}

int RynClip::WriteAudio(RynData* block)
{
    if (!m_clip.GetBool(RynDataClip::kAudioUsed))
        return 0;
    // Runs before the audio flag is tested, so the attached processor and sink get the sound even
    // when the clip stores none.
    int result = AudioLinks(block, 0);
    if (!(m_flags & kAudio))
        return 0;
    // When a side audio parser exists the sound goes there and not into the main file as well.
    if (m_parser[kSideAudioSlot]) {
        ZAVAutoLock audio(&m_audioLock);
        result = m_parser[kSideAudioSlot]->Write(block);
    } else if (m_parser[kMain]) {
        ZAVAutoLock video(&m_videoLock);
        result = m_parser[kMain]->Write(block);
    } else {
        return result;
    }
    if (result == 0)
        ++m_audioWritten;
    return result;
}

int RynClip::WriteAncillary(RynData* anc)
{
    if (!m_clip.GetBool(RynDataClip::kAncillaryUsed) || anc->Get64(RynDataAncillary::kHasData) == 0)
        return 0;
    if (!(m_flags & kCaptions))
        return 3;
    int result = 3;
    if (m_captionsToMain && m_parser[kMain]) {
        // Caption lock before video lock, the order ReleaseModules also uses; the reverse could
        // deadlock against it.
        ZAVAutoLock captions(&m_captionLock);
        ZAVAutoLock video(&m_videoLock);
        result = m_parser[kMain]->Write(anc);
    }
    // The MCC file holds packets, so a frame without one is left out; the SCC file below gets each
    // frame that reaches this method.
    if (m_parser[kMcc] && anc->Get64(RynDataAncillary::kPacketBytes) != 0) {
        ZAVAutoLock captions(&m_captionLock);
        result = m_parser[kMcc]->Write(anc);
    }
    if (m_parser[kScc]) {
        ZAVAutoLock captions(&m_captionLock);
        result = m_parser[kScc]->Write(anc);
    }
    return result;
}

// Closes and deletes all parsers before any file module, because a parser may still write through
// its module while closing. Empty slots are skipped, so a repeated call does nothing and returns
// 0. Open and Close call it with the access lock held.
int RynClip::ReleaseModules()
{
    // Stream locks first, in the one order used everywhere (caption before
    // video), so that no reader or writer is inside a parser being deleted.
    ZAVAutoLock captions(&m_captionLock);
    ZAVAutoLock video(&m_videoLock);
    ZAVAutoLock audio(&m_audioLock);
    // The first failure stands: a movie whose index did not reach the file
    // is not made good by the file's own close.
    int status = 0;
    for (RynLib*& parser : m_parser) {
        if (parser) {
            const int closed = parser->Close();
            // With a parser answering 5 and its module answering 0, the result stays 5.
            status = status != 0 ? status : closed;
            delete parser;
            parser = nullptr;
        }
    }
    for (RynLib*& io : m_io) {
        if (io) {
            const int closed = io->Close();
            status = status != 0 ? status : closed;
            delete io;
            io = nullptr;
        }
    }
    return status;
}

// Marks the files of all modules still held, side files included, for deletion. It must run before
// Close, which releases those modules.
void RynClip::DiscardFilesOnClose()
{
    ZAVAutoLock guard(&m_accessLock);
    for (RynLib* io : m_io) {
        if (!io)
            continue;
        RynDataFile file;
        io->Query(&file);
        file.SetType64(RynDataFile::kDeleteOnClose, 1);
        io->Set(&file);
    }
}

// Releases everything and returns the first failure met on the way. It may be called on a clip
// that is not open, where it clears what a failed Open left behind.
int RynClip::Close()
{
    RynPath written;
    int status;
    {
        ZAVAutoLock guard(&m_accessLock);
        // The path is noted while m_open is still set, so a failed open or a second Close tells
        // the observer nothing.
        if (m_open && m_file.GetBool(RynDataFile::kWrite))
            written = m_file.GetPath(RynDataFile::kPath);
        m_open = 0;
        status = ReleaseModules();
        m_pathRecorded = 0;
    }
    // Told after the lock: the observer may look at the finished file.
    if (!written.IsEmpty())
        TellWriteObserver(written, false);
    return status;
}

// One observer serves all clips of the process; a new one replaces the last, and null turns the
// calls off.
void RynClip::SetWriteObserver(WriteObserver observer)
{
    gWriteObserver.store(observer);
}
