// The diagram's format, transport, reference and keyer texts over snapshot
// fixtures: each row sets the snapshot fields and device counts a text
// depends on and names the text, state and warning the diagram must show.
#include <gtest/gtest.h>

#include <functional>

#include "devicepanel/support/DpSupport.h"
#include "sdk/src/CRP188.h"

namespace {

// A row that swaps in another of these IDs changes only the traits looked up by ID; the port and
// converter counts that Board fills in stay as they are unless the row sets them too.
constexpr int kTolvan4 = 0x10518400;     // SDI 4 in / 4 out, converter, keyer, quad
constexpr int kOndra4k = 0x10478300;     // fifth (monitor) output shows a quadrant
constexpr int kOndraExpress = 0x10280300;  // no keyer
constexpr int kTolvan3g = 0x10294700;     // has a format converter

// One simulated device. The support object is handed pointers to s and info, so whatever a row
// writes to them after construction is what the text methods read. Copying a Board would leave the
// copy's support pointing at the first one's fields. The two structs are declared before support
// so that they are destroyed after it.
struct Board {
    DeviceState s{};
    VRDDeviceInfo info;
    DpSupport support;
    // The starting point is a ready device with four inputs and four outputs, all switched on, so
    // that a row needs to name only what differs from that.
    explicit Board(int id = kTolvan4)
    {
        info.deviceID = VRDDeviceID(id);
        info.numVideoInputs = 4;
        info.numVideoOutputs = 4;
        info.numHDMIVideoOutputs = 1;
        info.numUpDownConverters = 1;
        s.deviceReady = true;
        // State 0 reads as switched off and would turn the format texts into "Disabled", so the
        // ports start at 1. The loops need the reference, since a copy would leave the arrays
        // untouched.
        for (int& st : s.inputState) st = 1;
        for (int& st : s.outputState) st = 1;
        // The null third argument means that no device settings are open. The reference rows
        // depend on this: they expect state 2 even for a valid format.
        support.setShared(&s, &info, nullptr);
    }
};

// A table row: set prepares the board, text makes the call under test, and the last three members
// are compared with the result. The meaning of state depends on the text. For SDI inputs 0 is a
// match, 1 the secondary format, 2 a mismatch or a device that is not ready, and 3 disabled, while
// for the keyer 2 means working and 1 blocked.
struct Case {
    const char* name;
    std::function<void(Board&)> set;
    std::function<DpStatusText(DpSupport&)> text;
    const char* expected;
    int state;
    bool warn;
};

// Runs the half-open range of rows. The board is built anew inside the loop so that no setting
// leaks from one row to the next, which also makes the order of rows irrelevant.
void RunCases(const Case* begin, const Case* end)
{
    for (const Case* c = begin; c != end; ++c) {
        Board b;
        c->set(b);
        const DpStatusText t = c->text(b.support);
        // EXPECT rather than ASSERT lets the remaining checks and rows run after a failure, and
        // the row name tells which one it was.
        EXPECT_EQ(t.text, QString::fromLatin1(c->expected)) << c->name;
        EXPECT_EQ(t.state, c->state) << c->name;
        EXPECT_EQ(t.warn, c->warn) << c->name;
    }
}

}  // namespace

// Compares each input's detected format with the board's. Format 2 accepts 2 and its PsF twin 29,
// but 10 gives state 2. A quad format is compared by quadrant, so 83 accepts 11. In the last row 9
// would not match 2; the VPID makes it state 0. Its top byte 0x96 without the high bit is 0x16,
// the 22 in the row's name, and the cast is there because the value exceeds INT_MAX.
TEST(DpSupportStatusTexts, SdiInputFormatTable) {
    // The inner lambda captures n by value because it is stored in the row and called long after
    // this outer call has returned.
    auto in = [](int n) { return [n](DpSupport& d) { return d.SdiInFormatText(n); }; };
    // Index limits are part of the table. Index 5 yields input 0's format, whereas index 4 yields
    // an empty text although a format is stored in that slot, because the device has four inputs.
    // A negative index must give the same empty text and state 2.
    const Case cases[] = {
        {"same format", [](Board& b) { b.s.videoFormat = 2; b.s.inputFormat[0] = 2; }, in(0), "1080i29.97", 0, false},
        {"psf twin", [](Board& b) { b.s.videoFormat = 2; b.s.inputFormat[1] = 29; }, in(1), "1080sf29.97", 0, false},
        {"other format red", [](Board& b) { b.s.videoFormat = 2; b.s.inputFormat[0] = 10; }, in(0), "1080p25", 2, false},
        {"level b loses suffix", [](Board& b) { b.s.videoFormat = 23; b.s.inputFormat[0] = 23; b.s.inputIs3Gb[0] = true; }, in(0), "1080p50", 0, false},
        {"input state 0 disabled", [](Board& b) { b.s.videoFormat = 2; b.s.inputFormat[2] = 2; b.s.inputState[2] = 0; }, in(2), "Disabled", 3, false},
        {"device not ready", [](Board& b) { b.s.deviceReady = false; b.s.videoFormat = 2; b.s.inputFormat[0] = 2; }, in(0), "1080i29.97", 2, false},
        {"secondary converted", [](Board& b) { b.info.deviceID = VRDDeviceID(kTolvan3g); b.s.videoFormat = 2; b.s.secondaryVideoFormat = 4; b.s.inputFormat[0] = 4; }, in(0), "720p59.94", 1, false},
        {"secondary without converter count", [](Board& b) { b.info.numUpDownConverters = 0; b.s.videoFormat = 2; b.s.secondaryVideoFormat = 4; b.s.inputFormat[0] = 4; }, in(0), "720p59.94", 2, false},
        {"input 5 reads input 0", [](Board& b) { b.s.videoFormat = 2; b.s.inputFormat[0] = 2; }, in(5), "1080i29.97", 0, false},
        {"past the device's inputs", [](Board& b) { b.s.videoFormat = 2; b.s.inputFormat[4] = 2; }, in(4), "", 2, false},
        {"negative input", [](Board&) {}, in(-1), "", 2, false},
        {"quad quadrant input", [](Board& b) { b.s.videoFormat = 83; b.s.inputFormat[0] = 11; }, in(0), "1080p23.98", 0, false},
        {"high-rate quad as rgb", [](Board& b) { b.s.videoFormat = 100; b.s.inputFormat[0] = 23; b.s.sdiInput1FormatSelect = 1; }, in(0), "1080p50", 2, false},
        {"raw level twin", [](Board& b) { b.s.videoFormat = 18; b.s.frameBuffer1Format = 24; b.s.inputFormat[0] = 23; }, in(0), "1080p50", 0, false},
        {"vpid standard 22", [](Board& b) { b.s.videoFormat = 2; b.s.inputFormat[0] = 9; b.s.inputVpid[0] = {true, int(0x96000000u), 0}; }, in(0), "1080p30", 0, false},
    };
    RunCases(std::begin(cases), std::end(cases));
}

// With a quad format the transport decides which outputs are live, not their own state: under
// transport 2 output 3 shows a quadrant although its state is 0, and under transport 0 output 1
// reads "Disabled" although its state is 1. A device that is not ready keeps the text with state 2
// on output 0, but the fifth output turns to "Disabled" with state 0.
TEST(DpSupportStatusTexts, SdiOutputFormatTable) {
    auto out = [](int n) { return [n](DpSupport& d) { return d.SdiOutFormatText(n); }; };
    // Rows set videoFormat and videoFormatCopy to the same value, as for a board whose two fields
    // agree. A selection of 1 in sdiOutput switches to the secondary format; if that is 0 the text
    // is "No Video" with a warning.
    const Case cases[] = {
        {"primary", [](Board& b) { b.s.videoFormat = b.s.videoFormatCopy = 2; }, out(0), "1080i29.97", 0, false},
        {"off", [](Board& b) { b.s.videoFormat = b.s.videoFormatCopy = 2; b.s.outputState[1] = 0; }, out(1), "Disabled", 3, false},
        {"pulldown warns", [](Board& b) { b.s.videoFormat = b.s.videoFormatCopy = 21; }, out(0), "720p23.98", 0, true},
        {"secondary", [](Board& b) { b.info.deviceID = VRDDeviceID(kTolvan3g); b.s.videoFormat = b.s.videoFormatCopy = 2; b.s.secondaryVideoFormat = 32; b.s.sdiOutput[0] = 1; }, out(0), "525i29.97", 1, false},
        {"secondary none warns", [](Board& b) { b.s.videoFormat = b.s.videoFormatCopy = 2; b.s.sdiOutput[1] = 1; }, out(1), "No Video", 1, true},
        {"not ready", [](Board& b) { b.s.deviceReady = false; b.s.videoFormat = b.s.videoFormatCopy = 2; }, out(0), "1080i29.97", 2, false},
        {"quad 425 upper outputs", [](Board& b) { b.s.videoFormat = b.s.videoFormatCopy = 83; b.s.fourKOutputTransport = 2; b.s.outputState[3] = 0; }, out(3), "1080p23.98", 0, false},
        {"quad 2-wire lower disabled", [](Board& b) { b.s.videoFormat = b.s.videoFormatCopy = 83; b.s.fourKOutputTransport = 0; }, out(1), "Disabled", 3, false},
        {"high-rate quad rgb warns", [](Board& b) { b.s.videoFormat = b.s.videoFormatCopy = 101; b.s.fourKOutputTransport = 1; b.s.sdiOutput[0] = 2; }, out(0), "1080p59.94", 0, true},
        {"out of range", [](Board&) {}, out(7), "Disabled", 3, false},
        {"fifth output quadrant", [](Board& b) { b.info.deviceID = VRDDeviceID(kOndra4k); b.s.videoFormat = b.s.videoFormatCopy = 92; }, out(4), "1080p29.97", 0, false},
        {"fifth output not ready", [](Board& b) { b.info.deviceID = VRDDeviceID(kOndra4k); b.s.deviceReady = false; b.s.videoFormat = b.s.videoFormatCopy = 92; }, out(4), "Disabled", 0, false},
        {"fifth output plain", [](Board& b) { b.s.videoFormat = b.s.videoFormatCopy = 2; }, out(4), "1080i29.97", 0, false},
    };
    RunCases(std::begin(cases), std::end(cases));
}

// The HDMI and analog rows set only videoFormatCopy, so these texts must follow the copy and not
// videoFormat. Quad format 85 appears as its quadrant 1080p25, and analog shows dual-link format
// 19 under the name of its twin, format 2.
TEST(DpSupportStatusTexts, HdmiAnalogAndReferenceTable) {
    auto hdmi = [](DpSupport& d) { return d.HdmiOutFormatText(); };
    auto analog = [](DpSupport& d) { return d.AnalogOutFormatText(); };
    auto ref = [](DpSupport& d) { return d.ReferenceFormatText(); };
    // The timecode text has two sources: it repeats the reference format until ltcOnReferenceInput
    // is set, and from then on shows the timecode, or zeros with state 2 when no LTC is present.
    auto tc = [](DpSupport& d) { return d.TimecodeText(); };
    const Case cases[] = {
        {"hdmi primary", [](Board& b) { b.s.videoFormatCopy = 2; }, hdmi, "1080i29.97", 0, false},
        {"hdmi quad shows quadrant", [](Board& b) { b.s.videoFormatCopy = 85; }, hdmi, "1080p25", 0, false},
        {"hdmi psf warns on output-only hdmi", [](Board& b) { b.s.videoFormatCopy = 6; }, hdmi, "1080sf23.98", 0, true},
        {"hdmi secondary", [](Board& b) { b.info.deviceID = VRDDeviceID(kTolvan3g); b.s.videoFormatCopy = 2; b.s.secondaryVideoFormat = 32; b.s.hdmiOutputSelect = 1; }, hdmi, "525i29.97", 1, false},
        {"hdmi secondary none", [](Board& b) { b.s.videoFormatCopy = 2; b.s.hdmiOutputSelect = 1; }, hdmi, "No Video", 1, true},
        {"hdmi not ready", [](Board& b) { b.s.deviceReady = false; b.s.videoFormatCopy = 2; }, hdmi, "1080i29.97", 2, false},
        {"analog primary", [](Board& b) { b.s.videoFormatCopy = 2; }, analog, "1080i29.97", 0, false},
        {"analog dual link twin", [](Board& b) { b.s.videoFormatCopy = 19; }, analog, "1080i29.97", 0, false},
        {"analog pulldown warns", [](Board& b) { b.s.videoFormatCopy = 34; }, analog, "525i23.98", 0, true},
        {"analog secondary", [](Board& b) { b.info.deviceID = VRDDeviceID(kTolvan3g); b.s.videoFormatCopy = 2; b.s.secondaryVideoFormat = 32; b.s.analogOutput = 1; }, analog, "525i29.97", 1, false},
        {"reference (no open device) red", [](Board& b) { b.s.referenceVideoFormat = 2; }, ref, "1080i29.97", 2, false},
        {"reference is the secondary", [](Board& b) { b.s.referenceVideoFormat = 32; b.s.secondaryVideoFormat = 32; }, ref, "525i29.97", 1, false},
        {"timecode is the reference without ltc", [](Board& b) { b.s.referenceVideoFormat = 32; b.s.secondaryVideoFormat = 32; }, tc, "525i29.97", 1, false},
        {"ltc absent", [](Board& b) { b.s.ltcOnReferenceInput = true; }, tc, "00:00:00:00", 2, false},
        {"ltc present", [](Board& b) {
             // Both flags are needed: the first selects LTC over the reference format, and the
             // second says that a signal is there. With the first alone the text stays at zeros,
             // as in the row above.
             b.s.ltcOnReferenceInput = true;
             b.s.ltcInputPresent = true;
             CRP188 t;
             // The arguments run from frames up to hours, so 4, 3, 2, 1 must come out as
             // 01:02:03:04. Four different digits reveal any swapped fields.
             t.SetRP188(4, 3, 2, 1, VRD_TCFORMAT_25FPS);
             // The snapshot holds the packed words, not the digits, in the order DBB, low, high.
             // The text method therefore has to decode them again, which makes this a round trip
             // through CRP188.
             b.s.rp188 = {int(t.GetDBB()), int(t.GetLow()), int(t.GetHigh())};
         }, tc, "01:02:03:04", 0, false},
    };
    RunCases(std::begin(cases), std::end(cases));
}

TEST(DpSupportStatusTexts, ReferenceSourceTexts) {
    Board b;
    // The position in the array is the source code. The empty entry at 6 stands for a code past
    // the last known source, which must give an empty text.
    const char* const names[] = {"Ref In", "SDI In 1", "SDI In 2", "Freerun", "Analog In", "HDMI In", ""};
    for (int source = 0; source <= 6; ++source)
        EXPECT_EQ(b.support.ReferenceSourceText(source).text, QString::fromLatin1(names[source])) << source;
    // Without an open device no format counts as reference-compatible.
    EXPECT_EQ(b.support.ReferenceSourceText(0).state, 2);
}

// Transport texts are built from pieces, so "1.5G " keeps its trailing space even when no suffix
// such as "RGBs" or "3D" follows. They are plain strings without state or warning, hence a row
// type of its own.
TEST(DpSupportStatusTexts, TransportTexts) {
    struct T {
        const char* name;
        std::function<void(Board&)> set;
        bool output;
        int index;
        const char* expected;
    } cases[] = {
        {"in 1.5G", [](Board& b) { b.s.inputFormat[0] = 2; }, false, 0, "1.5G "},
        {"in dual link", [](Board& b) { b.s.inputFormat[1] = 2; b.s.inputState[1] = 3; }, false, 1, "DL "},
        {"in quad 3Gb", [](Board& b) { b.s.inputFormat[0] = 2; b.s.inputState[0] = 8; }, false, 0, "QL 3Gb "},
        {"in off", [](Board& b) { b.s.inputFormat[0] = 2; b.s.inputState[0] = 0; }, false, 0, ""},
        {"in no signal", [](Board&) {}, false, 2, ""},
        {"in 425 3Gb", [](Board& b) { b.s.inputFormat[0] = 2; b.s.inputVpid[0] = {true, int(0x98000000u), 0}; }, false, 0, "425 3Gb "},
        {"in 425 rgb", [](Board& b) { b.s.inputFormat[0] = 2; b.s.inputVpid[0] = {true, int(0x98000200u), 0}; }, false, 0, "425 RGB "},
        {"in rgb smpte", [](Board& b) { b.s.inputFormat[0] = 2; b.s.sdiInput1FormatSelect = 1; }, false, 0, "1.5G RGBs"},
        {"in stereo", [](Board& b) { b.s.inputFormat[0] = 2; b.s.sdiInput1FormatSelect = 2; }, false, 0, "1.5G 3D"},
        {"in index past the snapshot", [](Board& b) { b.s.inputFormat[0] = 2; }, false, 6, ""},
        {"out 1.5G", [](Board&) {}, true, 0, "1.5G "},
        {"out off", [](Board& b) { b.s.outputState[2] = 0; }, true, 2, ""},
        {"out 3Gb", [](Board& b) { b.s.outputState[1] = 4; b.s.fourKOutputTransport = 1; }, true, 1, "3Gb "},
        {"out dual link 3Gb", [](Board& b) { b.s.outputState[1] = 4; }, true, 1, "DL 3Gb "},
        {"out 425", [](Board& b) { b.s.videoFormatCopy = 83; b.s.fourKOutputTransport = 2; }, true, 0, "425 "},
        {"out rgb full", [](Board& b) { b.s.sdiOutput[0] = 2; b.s.sdiOutput1RgbRange = 1; }, true, 0, "1.5G RGB"},
        {"out video+key", [](Board& b) { b.s.sdiOutput[1] = 3; }, true, 1, "1.5G V+K"},
        {"out stereo", [](Board& b) { b.s.sdiOutput[0] = 4; }, true, 4, "1.5G 3D"},
    };
    for (const T& c : cases) {
        Board b;
        c.set(b);
        const QString text = c.output ? b.support.SdiOutTransportText(c.index) : b.support.SdiInTransportText(c.index);
        EXPECT_EQ(text, QString::fromLatin1(c.expected)) << c.name;
    }
}

// Each blocking row starts from the working setup and spoils one thing, so the message can be
// traced to that change. An idle keyer and a device without one both give an empty text with state
// 0, while a working keyer gives an empty text with state 2; the state alone tells them apart.
TEST(DpSupportStatusTexts, KeyerStatusTable) {
    auto keyer = [](DpSupport& d) { return d.KeyerStatusText(); };
    // A working keyer: mode 1, an alpha foreground, playback, no owner needed.
    auto base = [](Board& b) {
        // These values have to hold together for state 2: changing the output mode to 0 blocks the
        // keyer unless an owner signature is set, and frame buffer 1 at format 1 has no alpha for
        // mode 1.
        b.s.dskMode = 1;
        b.s.videoFormat = 2;
        b.s.defaultVideoOutputMode = 4;
        b.s.frameBuffer1Format = 2;
        b.s.frameBuffer2Format = 3;
    };
    // Modes 2 and 4 take the background from videoInput and compare its format with the board's: 2
    // against 2 works, 10 against 2 is bad. In mode 5 the background is frame buffer 1, so format
    // 1, refused as a foreground in mode 1, is accepted there, while format 4 is refused as RGB.
    // The rows capture base by reference, which holds because they run before it goes out of
    // scope.
    const Case cases[] = {
        {"off", [](Board&) {}, keyer, "", 0, false},
        {"no keyer on device", [&](Board& b) { base(b); b.info.deviceID = VRDDeviceID(kOndraExpress); }, keyer, "", 0, false},
        {"working", base, keyer, "", 2, false},
        {"dual link", [&](Board& b) { base(b); b.s.videoFormat = 19; }, keyer, "Keyer does not support this dual-link format", 1, false},
        {"4k", [&](Board& b) { base(b); b.s.videoFormat = 85; }, keyer, "Keyer does not support 4K video formats", 1, false},
        {"capture", [&](Board& b) { base(b); b.s.channel1Mode = 1; }, keyer, "Board is in capture mode", 1, false},
        {"desktop", [&](Board& b) { base(b); b.s.defaultVideoOutputMode = 0; }, keyer, "Board is in Macintosh Desktop mode", 1, false},
        {"desktop but owned", [&](Board& b) { base(b); b.s.defaultVideoOutputMode = 0; b.s.ownerSignature = 0x41424344; }, keyer, "", 2, false},
        {"no alpha", [&](Board& b) { base(b); b.s.frameBuffer1Format = 1; }, keyer, "Foreground video does not have alpha channel", 1, false},
        {"background good", [&](Board& b) { base(b); b.s.dskMode = 2; b.s.videoInput = 1; b.s.inputFormat[1] = 2; }, keyer, "", 2, false},
        {"background bad", [&](Board& b) { base(b); b.s.dskMode = 2; b.s.videoInput = 1; b.s.inputFormat[1] = 10; }, keyer, "Background video input is bad", 1, false},
        {"background dual link reads input 0", [&](Board& b) { base(b); b.s.dskMode = 4; b.s.videoInput = 5; b.s.inputFormat[0] = 2; }, keyer, "", 2, false},
        // Inputs 6 and 7 have no slot in the snapshot: read as no video, never past the array.
        {"background 4-wire bounded", [&](Board& b) { base(b); b.s.dskMode = 2; b.s.videoInput = 7; }, keyer, "Background video input is bad", 1, false},
        {"rgb over rgb", [&](Board& b) { base(b); b.s.dskMode = 5; b.s.frameBuffer2Format = 2; b.s.frameBuffer1Format = 4; }, keyer, "Background frame buffer format is RGB", 1, false},
        {"alpha over yuv", [&](Board& b) { base(b); b.s.dskMode = 5; b.s.frameBuffer2Format = 2; b.s.frameBuffer1Format = 1; }, keyer, "", 2, false},
    };
    RunCases(std::begin(cases), std::end(cases));
}
