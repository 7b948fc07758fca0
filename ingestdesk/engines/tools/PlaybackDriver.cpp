// Test tooling, not installed: drives the playback engine without any window.
// It opens a clip and a board, runs a list of transport commands and writes
// one JSON line per frame handed to the board (frame, time code, format,
// sound bytes), so scripts can check what was played.
//
//   playback_driver --clip PATH [--board N] [--range IN:OUT] [--speed PCT]
//                   [--loop] [--commands LIST] [--out FILE]
//
// LIST is comma-separated: goto:N, step:N, play[:PCT], range[:PCT], stop,
// wait:MS, end (waits, at most a minute, until play ends). The default is
// "goto:IN,range:SPEED,end".
#include "ingestdesk/engines/EnginePlayback.h"

#include "base/common/ZAVTime.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynFourcc.h"
#include "media/core/clip/RynClip.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataFramework.h"
#include "media/core/data/RynDataFrameworkStatus.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/devices/RynDevice2Vrd.h"
#include "media/devices/RynDeviceFactory.h"
#include "media/formats/avi/AviFileFactories.h"
#include "media/formats/movie/MovieFileFactories.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The card module, noting every frame the board took.
class LoggingDevice : public RynDevice2Vrd {
public:
    // The sink is borrowed: main opens and closes it, and it must stay open for as long as frames
    // can arrive.
    explicit LoggingDevice(FILE* sink) : m_sink(sink) {}
    // The board gets the data first, and only a frame it accepted with 0 is logged. Refused frames
    // and other kinds of data pass through without a line. The name check is what makes the cast
    // to RynDataFrame valid.
    int Write(RynData* data) override
    {
        const int result = RynDevice2Vrd::Write(data);
        if (result == 0 && data && data->IsName("RynDataFrame"))
            Note(static_cast<RynDataFrame*>(data));
        return result;
    }

private:
    // Gives 0 for a null item, so a frame without sound is logged with audio_bytes 0 instead of
    // needing a case of its own.
    static int64_t Value(RynData* d, int key)
    {
        int64_t v = 0;
        if (d)
            d->QueryType64(key, &v);
        return v;
    }
    void Note(RynDataFrame* frame)
    {
        RynData* image = frame->FindItem("RynDataVideoImage", 0);
        RynData* blip = frame->FindItem("RynDataBlip", 0);
        char code[8] = {};
        RynFourcc::ToText(static_cast<uint32_t>(Value(image, RynDataVideoImage::kPixelFormat)), code, sizeof code);
        // Only printable characters reach the JSON text.
        for (char& c : code)
            if (c && (c < 0x20 || c > 0x7E || c == '"' || c == '\\'))
                c = '?';
        // Held over both the print and the flush, so that lines from different threads cannot mix.
        std::lock_guard<std::mutex> hold(m_mutex);
        std::fprintf(m_sink,
                     "{\"seq\":%lld,\"frame\":%lld,\"timecode\":%lld,\"fourcc\":\"%s\",\"width\":%lld,"
                     "\"height\":%lld,\"bytes\":%lld,\"audio_bytes\":%lld,\"single\":%d}\n",
                     static_cast<long long>(frame->GetValue64()),
                     static_cast<long long>(Value(image, RynDataVideoImage::kFrameNumber)),
                     static_cast<long long>(Value(image, RynDataVideoImage::kTimeCode)), code,
                     static_cast<long long>(Value(image, RynDataVideoImage::kWidth)),
                     static_cast<long long>(Value(image, RynDataVideoImage::kHeight)),
                     static_cast<long long>(Value(image, RynDataVideoImage::kPixelBytes)),
                     static_cast<long long>(Value(blip, RynDataBlip::kSampleBytes)), frame->GetValue5() != 0 ? 1 : 0);
        // Flushed for each frame, so a script reading along sees whole lines at once and keeps
        // them if the run is cut short.
        std::fflush(m_sink);
    }
    FILE* m_sink;
    std::mutex m_mutex;
};

// Values as given on the command line. An in or out_ of -1 means not given; main then uses frame 0
// and the clip's last frame. speed is a percentage and applies to play and range commands that
// bring no number of their own.
struct Options {
    std::string clip;
    std::string out;
    std::string commands;
    long board = 0;
    long in = -1, out_ = -1;
    long speed = 100;
    bool loop = false;
};

// Accepts text only if all of it is one decimal number: "12" gives 12, while "12x" and empty text
// are refused. On failure *value keeps what it had, so defaults survive.
bool ParseLong(const char* text, long* value)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    // strtol reports overflow through errno but does not clear it on success, so an old error
    // would otherwise refuse a good number.
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    *value = v;
    return true;
}

// Returns 2 so that main can print the reason and leave in one statement.
int Usage(const char* why)
{
    std::fprintf(stderr,
                 "playback_driver: %s\nusage: playback_driver --clip PATH [--board N] [--range IN:OUT] "
                 "[--speed PCT] [--loop] [--commands LIST] [--out FILE]\n",
                 why);
    return 2;
}

// One record serves all transport commands: key2 carries the frame or step count for seeks, and
// speed the percentage for play. The one a command does not use is passed as 0.
int Control(EnginePlayback& engine, int64_t command, int64_t key2, int64_t speed)
{
    RynDataControl c;
    c.SetType64(RynDataControl::kCommand, command);
    c.SetType64(RynDataControl::kArgument, key2);
    c.SetType64(RynDataControl::kSpeed, speed);
    return engine.Write(&c);
}

// Runs one command; false (with a message) for one it does not know.
bool RunCommand(EnginePlayback& engine, const std::string& word, const Options& o)
{
    // "play:50" splits into play and 50. Without a colon, substr gets npos and the whole word is
    // the name.
    const size_t colon = word.find(':');
    const std::string name = word.substr(0, colon);
    long arg = 0;
    const bool hasArg = colon != std::string::npos;
    // A colon promises a number, so "goto:" fails here.
    if (hasArg && !ParseLong(word.c_str() + colon + 1, &arg)) {
        std::fprintf(stderr, "playback_driver: bad number in \"%s\"\n", word.c_str());
        return false;
    }
    // Commands that need a number test hasArg, so a bare "goto" or a negative wait falls through
    // to the unknown-command message. A wait is cut to 600000 ms, ten minutes.
    if (name == "goto" && hasArg)
        Control(engine, RynDataControl::kSeekFromStart, arg, 0);
    else if (name == "step" && hasArg)
        Control(engine, RynDataControl::kSeekFromCurrent, arg, 0);
    else if (name == "play")
        Control(engine, RynDataControl::kPlay, 0, hasArg ? arg : o.speed);
    else if (name == "range")
        Control(engine, RynDataControl::kLoopPlay, 0, hasArg ? arg : o.speed);
    else if (name == "stop")
        Control(engine, RynDataControl::kStill, 0, 0);
    else if (name == "wait" && hasArg && arg >= 0)
        ZAVTime::Sleep(static_cast<int32_t>(std::min(arg, 600000L)));
    else if (name == "end") {
        ZAVTime::Sleep(50);   // play starts on the engine's threads
        // 6000 rounds of 10 ms make the one-minute limit, which also ends the wait when looped
        // play would go on.
        for (int i = 0; i < 6000 && engine.isPlaying(); ++i)
            ZAVTime::Sleep(10);
    } else {
        std::fprintf(stderr, "playback_driver: unknown command \"%s\"\n", word.c_str());
        return false;
    }
    // A go-to or step is shown once the engine took it.
    if (name == "goto" || name == "step")
        ZAVTime::Sleep(100);
    return true;
}

}  // namespace

// Reads the options, opens clip and board, runs the commands through the engine and closes
// everything in reverse. The exit code is 0 on success, 1 when the clip, board or engine does not
// open, and 2 for bad options or a bad command.
int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        // The only option without a value, so it is handled before the check that a value follows.
        if (a == "--loop") {
            o.loop = true;
            continue;
        }
        if (!next)
            return Usage(("missing value after " + a).c_str());
        ++i;
        if (a == "--clip")
            o.clip = next;
        else if (a == "--out")
            o.out = next;
        else if (a == "--commands")
            o.commands = next;
        else if (a == "--board") {
            // Negative numbers are refused here, which keeps the unsigned comparison with the
            // board count below correct.
            if (!ParseLong(next, &o.board) || o.board < 0)
                return Usage("bad board");
        } else if (a == "--speed") {
            if (!ParseLong(next, &o.speed))
                return Usage("bad speed");
        } else if (a == "--range") {
            // "10:50" gives in 10 and out_ 50; both halves must be numbers. A negative half parses
            // but later counts as not given.
            const std::string r = next;
            const size_t colon = r.find(':');
            if (colon == std::string::npos || !ParseLong(r.substr(0, colon).c_str(), &o.in) ||
                !ParseLong(r.c_str() + colon + 1, &o.out_))
                return Usage("bad range (IN:OUT)");
        } else {
            return Usage(("unknown option " + a).c_str());
        }
    }
    if (o.clip.empty())
        return Usage("no clip");
    FILE* sink = stdout;
    if (!o.out.empty() && !(sink = std::fopen(o.out.c_str(), "w")))
        return Usage("cannot write the output file");

    // Registered before the clip is opened, since opening relies on these factories for the file
    // formats.
    InstallMovieFileFactories();
    InstallAviFileFactories();
    RynClip clip;
    RynDataFile file;
    RynPath path(o.clip.c_str());
    file.SetTypePath(RynDataFile::kPath, &path);
    file.SetType64(RynDataFile::kWrite, 0);
    file.SetType64(RynDataFile::kRead, 1);
    clip.Set(&file);
    if (clip.Open() != 0) {
        std::fprintf(stderr, "playback_driver: cannot open the clip %s\n", o.clip.c_str());
        return 1;
    }
    RynDataMedia media;
    clip.Query(&media);
    const int64_t frames = media.Get64(RynDataMedia::kFrameCount);

    if (static_cast<unsigned long>(o.board) >= RynDeviceFactory::GetDeviceCount()) {
        std::fprintf(stderr, "playback_driver: no board %ld\n", o.board);
        return 1;
    }
    // Clip and device are declared outside the engine's block, so both outlive the engine that is
    // attached to them.
    LoggingDevice device(sink);
    RynDataDevice record;
    record.SetType64(RynDataDevice::kBoardIndex, o.board);
    record.SetType64(RynDataDevice::kSignature, 0x5A6F5261);
    record.SetType64(RynDataDevice::kDirection, RynDataDevice::kOutput);
    record.SetType64(RynDataDevice::kTransfer, 13);   // RP-188 with every frame
    device.Set(&record);
    if (device.Open(uint8_t(1)) != 0) {
        std::fprintf(stderr, "playback_driver: cannot open board %ld\n", o.board);
        return 1;
    }
    // Sent after opening and before the engine is attached, so the board is configured before any
    // frame reaches it.
    RynDataControl configure(RynDataControl::kCommand, RynDataControl::kConfigure);
    device.Write(&configure);

    // Mark out is the last frame to play, not one past it: a clip of 300 frames gets the range 0
    // to 299, while media out below is 300.
    const long in = o.in >= 0 ? o.in : 0;
    const long out = o.out_ >= 0 ? o.out_ : static_cast<long>(frames - 1);
    int status = 0;
    {
        // The block ends the engine's life before the device and the clip are closed.
        EnginePlayback engine;
        engine.AttachLib(&device, 1);
        engine.AttachLib(&clip, 2);
        RynDataFramework request;
        request.SetType64(RynDataFramework::kDesktopDisplay, 0);
        request.SetType64(RynDataFramework::kLoop, o.loop ? 1 : 0);
        request.SetType64(RynDataFramework::kMarkIn, in);
        request.SetType64(RynDataFramework::kMarkOut, out);
        request.SetType64(RynDataFramework::kMediaIn, 0);
        request.SetType64(RynDataFramework::kMediaOut, frames);
        engine.Set(&request);
        if (engine.Open() != 0) {
            std::fprintf(stderr, "playback_driver: the engine did not open\n");
            status = 1;
        } else {
            const std::string list =
                o.commands.empty() ? "goto:" + std::to_string(in) + ",range:" + std::to_string(o.speed) + ",end"
                                   : o.commands;
            size_t at = 0;
            // Splits at commas and stops at the first bad command. Empty words are skipped: for
            // "stop," the position reaches 5, the size of the list, where <= still allows one
            // last, empty word before the loop ends.
            while (status == 0 && at <= list.size()) {
                const size_t comma = list.find(',', at);
                const std::string word = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
                if (!word.empty() && !RunCommand(engine, word, o))
                    status = 2;
                if (comma == std::string::npos)
                    break;
                at = comma + 1;
            }
            // Asked before Close, while the engine still holds the counts of this run, and also
            // after a bad command. It goes to stderr, so the JSON on stdout is not disturbed.
            RynDataFrameworkStatus s;
            engine.Query(&s);
            std::fprintf(stderr, "playback_driver: position %lld, dropped %lld, unreadable %lld\n",
                         static_cast<long long>(s.Get64(RynDataFrameworkStatus::kValue0)),
                         static_cast<long long>(s.Get64(RynDataFrameworkStatus::kDroppedFrames)),
                         static_cast<long long>(s.Get64(EnginePlayback::kStatusUnreadable)));
            engine.Close();
        }
    }
    device.Close();
    clip.Close();
    // Closed last, when the device can log no more frames; stdout was not opened here and is left
    // alone.
    if (sink != stdout)
        std::fclose(sink);
    return status;
}
