// The plug-ins' shared code: name tables and lookups, setting keys, the
// listings and defaults in the settings store (read back with Python's
// sqlite3), routing texts on a simulated card, and the resampler against a
// Python model of the same arithmetic.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "base/tests/support/ShellCommand.h"
#include "plugins/streaming/tests/WCTestHost.h"
#include "plugins/streaming/zwccommon/ZWCBoardClaims.h"
#include "plugins/streaming/zwccommon/ZWCHelperProgram.h"
#include "plugins/streaming/zwccommon/ZWCNameTables.h"
#include "plugins/streaming/zwccommon/ZWCResampler.h"
#include "plugins/streaming/zwccommon/ZWCRouting.h"
#include "plugins/streaming/zwccommon/ZWCSettingsStore.h"
#include "plugins/streaming/zwccommon/ZWCText.h"
#include "sdk/src/CVRDCard.h"

namespace {

// Compares the shared code's results with fixed expectations and, for stored settings and
// resampling, with the output of a Python process started from here. That script goes through a
// file named after the process id, so two runs in one process must not overlap. Tests that touch
// the settings store first create a StoreFolder, which points the store at a fresh folder and
// deletes it afterwards; the routing test builds a simulated board instead. Table sizes are pinned
// exactly, so a new table row needs a change here as well.
std::string RunPython(const std::string& script) {
    const std::string path = std::string(ZAV_TEST_OUT) + "/zwc_" + std::to_string(getpid()) + ".py";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Python opens it.
    std::ofstream(path) << script;
    const std::string out = zavtest::RunShell(std::string(ZAV_PYTHON) + " " + path);
    std::remove(path.c_str());
    return out;
}

// A settings folder of the test's own.
struct StoreFolder {
    std::string folder;
    // Must be constructed before the first OpenSettingsStore or WriteDefaultSettings of a test.
    // The destructor leaves the variable set, so the next test makes a folder of its own.
    StoreFolder() {
        char pattern[] = "/tmp/zavzwc.XXXXXX";
        folder = mkdtemp(pattern);
        setenv("ZAV_USER_DATA_DIR", folder.c_str(), 1);
    }
    ~StoreFolder() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

}  // namespace

TEST(ZWCNames, LookupsTakeTheFirstMatchingRow) {
    EXPECT_EQ(InputKeyToDisplayName("sdi1"), "SDI In 1");
    EXPECT_EQ(InputKeyToDisplayName("black"), "disabled");
    EXPECT_EQ(InputKeyToDisplayName("nope"), "");
    // A name without a number also resolves, here to the first SDI input.
    EXPECT_EQ(InputDisplayNameToKey("SDI In"), "sdi1");
    EXPECT_EQ(InputDisplayNameToSource("SDI In 5"), 14);
    EXPECT_EQ(InputKeyToSource("hdmi1"), 3);
    // An unknown key gives source 0, not an error value.
    EXPECT_EQ(InputKeyToSource("unknown"), 0);
    EXPECT_EQ(OutputDisplayNameToKey("SDI Monitor"), "sdi5_out");
    EXPECT_EQ(ChannelDisplayNameToKey("Channel 4"), "channel_4");
    EXPECT_EQ(ChannelKeyToIndex("channel_3"), 2);
    // The index is the number less one with no limit at eight: channel_9 gives 8, one past the
    // last index of an eight-channel device.
    EXPECT_EQ(ChannelKeyToIndex("channel_9"), 8);
    EXPECT_EQ(InputNameTable().size(), 17u);
    EXPECT_EQ(OutputNameTable().size(), 11u);
    EXPECT_EQ(DeviceProfileTable().size(), 14u);
    EXPECT_TRUE(IsSupportedDevice(0x10518400));
    EXPECT_FALSE(IsSupportedDevice(0x10244800));
    EXPECT_EQ(GetDeviceChannelCount(0x10538200), 8u);
    EXPECT_TRUE(DeviceHasFourKHdmi(0x10478300));
    EXPECT_FALSE(DeviceHasFourKHdmi(0x10538200));
    // The defaults test below uses this same device id and expects its channel and reference to be
    // written as black.
    EXPECT_TRUE(GetDeviceInputNames(0x10416000).empty());
    EXPECT_EQ(GetDeviceOutputNames(0x10478300), (std::vector<std::string>{"SDI Out 4", "SDI Monitor", "HDMI Out"}));
    EXPECT_EQ(kStateConnected, 0x6B636F6Eu);
    EXPECT_EQ(kStateFormatChange, 0x6B666F72u);
}

TEST(ZWCStore, ListingsKeepWriteOrderAndSkipTwoDigitNumbers) {
    StoreFolder folder;
    auto store = OpenSettingsStore("Tolvan 4", "S1");
    // An ASSERT inside the lambda leaves only the lambda; the test goes on after a failed write,
    // with the failure recorded.
    auto text = [&](const std::string& k, const std::string& v) {
        ASSERT_TRUE(store->SetValue(k.c_str(), &v, ZAVPersistence::kTypeString, 0));
    };
    // Written in the order 2, 1, 12, 3. The listing must give sdi2, black, output: neither sorted
    // by channel number nor holding the entry of channel 12.
    text(MakeChannelKey("Tolvan 4", 2), "sdi2");
    text(MakeChannelKey("Tolvan 4", 1), "black");
    text(MakeChannelKey("Tolvan 4", 12), "sdi3");
    text(MakeChannelKey("Tolvan 4", 3), "output");
    const TextEntries inputs = ReadChannelInputs(*store, "Tolvan 4");
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_EQ(inputs[0].second, "sdi2");
    EXPECT_EQ(inputs[1].second, "black");
    EXPECT_EQ(inputs[2].second, "output");
    EXPECT_EQ(CountChannelRoles(*store, "Tolvan 4"), (std::pair<uint32_t, uint32_t>(2, 1)));
    EXPECT_TRUE(HasStoredSettings(*store, "Tolvan 4"));
    // The audio listing does not take the channel entries and vice versa.
    EXPECT_TRUE(ReadChannelAudio(*store, "Tolvan 4").empty());
    // A device without 4K groups counts none whatever the store holds.
    int32_t three = 3;
    auto other = OpenSettingsStore("Tolvan 3G", "S2");
    other->SetValue(MakeFourKKey("Tolvan 3G", 1).c_str(), &three, ZAVPersistence::kTypeInt32, 0);
    EXPECT_EQ(CountFourKRoles(0x10294700, "Tolvan 3G", "S2"), (std::pair<uint32_t, uint32_t>(0, 0)));
    store->SetValue(MakeFourKKey("Tolvan 4", 1).c_str(), &three, ZAVPersistence::kTypeInt32, 0);
    // The same stored value 3 counts here, so the zeros above come from the device and not from
    // the value.
    EXPECT_EQ(CountFourKRoles(0x10518400, "Tolvan 4", "S1"), (std::pair<uint32_t, uint32_t>(1, 1)));
    // A second unit of the model finds the first unit's entries.
    auto second = OpenSettingsStore("Tolvan 4", "S9");
    // The entries were written under unit S1 and are read under S9, so they are found by model
    // name and not by unit.
    EXPECT_TRUE(HasStoredSettings(*second, "Tolvan 4"));
    // The 4K entry written in the meantime does not appear among the channel inputs, so the count
    // is still three.
    EXPECT_EQ(ReadChannelInputs(*second, "Tolvan 4").size(), 3u);
}

TEST(ZWCStore, DefaultsAsPythonReadsThem) {
    StoreFolder folder;
    // Tolvan 4 has to be written first, because its entries are compared with the first lines of
    // the dump.
    WriteDefaultSettings(0x10518400, "Tolvan 4", "T4");
    WriteDefaultSettings(0x10538200, "Velmar 88", "V8");
    WriteDefaultSettings(0x10352300, "Tolvan Rve+", "RV");
    WriteDefaultSettings(0x10416000, "Plinq", "PQ");
    // The names x and y serve only to get the path; the entries of all four devices are read from
    // this one database.
    const std::string db = OpenSettingsStore("x", "y")->GetDatabasePath();
    // Ordering by id makes the sequence of the entries part of the check, not just their values.
    const std::string out = RunPython(
        "import sqlite3\n"
        "c = sqlite3.connect('" + db + "')\n"
        "for name, value in c.execute('SELECT name, value FROM persistence ORDER BY id'):\n"
        "    print('%s=%s' % (name, value))\n");
    std::istringstream in(out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const std::vector<std::string> tolvan4 = {
        "Tolvan 4_channel_1=sdi1", "Tolvan 4_channel_audio_1=1", "Tolvan 4_channel_output_format_1=2",
        "Tolvan 4_channel_2=sdi2", "Tolvan 4_channel_audio_2=1", "Tolvan 4_channel_output_format_2=2",
        "Tolvan 4_channel_3=sdi3", "Tolvan 4_channel_audio_3=1", "Tolvan 4_channel_output_format_3=2",
        "Tolvan 4_channel_4=sdi4", "Tolvan 4_channel_audio_4=1", "Tolvan 4_channel_output_format_4=2",
        "Tolvan 4_reference_1=sdi1", "Tolvan 4_output_name_1=sdi4_out", "Tolvan 4_output_source_1=channel_4",
        "Tolvan 4_output_name_2=hdmi1_out", "Tolvan 4_output_source_2=channel_4", "Tolvan 4_output_name_3=anlg1_out",
        "Tolvan 4_output_source_3=channel_4", "Tolvan 4_channel_fourk_1=0", "Tolvan 4_channel_fourk_audio_1=0",
        "Tolvan 4_output_fourk_hdmi_1=0"};
    // Guards the range below: adding 22 to begin() of a shorter list would be undefined behaviour.
    ASSERT_GE(lines.size(), tolvan4.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + tolvan4.size()), tolvan4);
    // Each comparison adds 0 or 1. Only the start of a line counts, so "Velmar 88_channel_audio_"
    // does not take in the "Velmar 88_channel_fourk_audio_" lines.
    auto count = [&](const std::string& prefix) {
        size_t n = 0;
        for (const auto& l : lines) n += l.compare(0, prefix.size(), prefix) == 0;
        return n;
    };
    // Eight matches the channel count the lookup test expects for this device id.
    EXPECT_EQ(count("Velmar 88_channel_audio_"), 8u);
    EXPECT_EQ(count("Velmar 88_channel_fourk_audio_"), 2u);
    // Agrees with DeviceHasFourKHdmi, which is false for the same id.
    EXPECT_EQ(count("Velmar 88_output_fourk_hdmi_"), 0u);
    // Channels without an input of their own are written disabled.
    EXPECT_EQ(count("Tolvan Rve+_channel_2=black"), 1u);
    EXPECT_EQ(count("Plinq_channel_1=black"), 1u);
    EXPECT_EQ(count("Plinq_reference_1=black"), 1u);
}

TEST(ZWCRouting, TextsBecomeConnections) {
    using C = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ(RoutingNameTable().size(), 123u);
    // The text reads source to destination, but the pair holds the destination's input first and
    // the source second.
    EXPECT_EQ(ParseRoutingText("sdi3-fb2"), (C{{VRD_XptFrameBuffer2Input, VRD_XptSDIIn3}}));
    // A bar separates independent links. The name csc1 means the converter's video input when it
    // stands on the right of a dash and its YUV output when it stands on the left.
    EXPECT_EQ(ParseRoutingText("hdmi1rgb-csc1|csc1-fb1"),
              (C{{VRD_XptCSC1VidInput, VRD_XptHDMIInRGB}, {VRD_XptFrameBuffer1Input, VRD_XptCSC1VidYUV}}));
    // A name is valid only on the side it can serve: sdi1 cannot be a destination and, in the next
    // case, sdi1_out cannot be a source. Such a link yields no connection.
    EXPECT_TRUE(ParseRoutingText("fb1-sdi1").empty());
    EXPECT_TRUE(ParseRoutingText("sdi1_out-fb1").empty());
    // Blanks are not trimmed, so the leading space makes the name unknown.
    EXPECT_TRUE(ParseRoutingText(" sdi1-fb1").empty());
    // In a chain the middle name is used twice, as the destination of the first link and the
    // source of the second.
    EXPECT_EQ(ParseRoutingText("sdi1-fb1-sdi2_out"),
              (C{{VRD_XptFrameBuffer1Input, VRD_XptSDIIn1}, {VRD_XptSDIOut2Input, VRD_XptFrameBuffer1YUV}}));
    EXPECT_EQ(ParseRoutingText("sdi4ds8-dlin8ds"), (C{{VRD_XptDualLinkIn8DSInput, VRD_XptSDIIn8DS2}}));
    EXPECT_EQ(RoutingPresetText(2), "fb1-hdmi1_out");
    // An index without a preset, whether too large or negative, gives an empty text.
    EXPECT_EQ(RoutingPresetText(6), "");
    EXPECT_EQ(RoutingPresetText(-1), "");

    // The cases above only parse text; a board is needed from here on. The card is declared after
    // env, so it is destroyed before the environment takes the board down.
    wchost::Environment env("Tolvan4");
    ASSERT_TRUE(env.ok);
    CVRDCard card(0);
    ASSERT_TRUE(card.IsOpen());
    // An empty text holds no connection to make and is reported as false.
    EXPECT_FALSE(ApplyRoutingText("", card));
    ASSERT_TRUE(ApplyRoutingText("sdi3-fb2|fb2-sdi4_out", card));
    VRDCrosspointID out = VRD_XptBlack;
    ASSERT_TRUE(card.GetConnectedOutput(VRD_XptFrameBuffer2Input, out));
    EXPECT_EQ(out, VRD_XptSDIIn3);
    ASSERT_TRUE(card.GetConnectedOutput(VRD_XptSDIOut4Input, out));
    EXPECT_EQ(out, VRD_XptFrameBuffer2YUV);
    // Connections not named stay as they were.
    ASSERT_TRUE(ApplyRoutingText("sdi1-fb1", card));
    // out still holds VRD_XptFrameBuffer2YUV from the read before, so the expected value can only
    // come from this call.
    ASSERT_TRUE(card.GetConnectedOutput(VRD_XptFrameBuffer2Input, out));
    EXPECT_EQ(out, VRD_XptSDIIn3);
}

TEST(ZWCResampler, WeightsAndEdgeCases) {
    // Phase 0 falls exactly on an input sample: the second of the four taps has the whole weight
    // of 65536.
    const int32_t* p0 = CubicPhaseWeights(0);
    EXPECT_EQ(std::vector<int32_t>(p0, p0 + 4), (std::vector<int32_t>{0, 65536, 0, 0}));
    // Phase 16 of 32 lies halfway between two samples, so the weights are symmetric.
    const int32_t* p16 = CubicPhaseWeights(16);
    EXPECT_EQ(std::vector<int32_t>(p16, p16 + 4), (std::vector<int32_t>{-4096, 36864, 36864, -4096}));
    const int32_t* p31 = CubicPhaseWeights(31);
    EXPECT_EQ(std::vector<int32_t>(p31, p31 + 4), (std::vector<int32_t>{-31, 1149, 65379, -961}));
    // With a sum of 65536, equal to a shift by 16 bits, a constant signal keeps its level apart
    // from the gain of 0.98.
    for (uint32_t p = 0; p < 32; ++p) {
        const int32_t* w = CubicPhaseWeights(p);
        EXPECT_EQ(w[0] + w[1] + w[2] + w[3], 65536) << p;
    }
    // The output starts as all ones, so an element the stride should skip shows up if it is
    // written.
    std::vector<int16_t> constant(1600, 10000), full(1600, 32767), out(2 * 1470, 1);
    // Stride 2 writes one channel of an interleaved pair: 10000 x 0.98 = 9800 goes to the even
    // elements.
    ResampleCubic(constant.data(), out.data(), 0, 1600, 1600, 1470, 2);
    for (int i = 0; i < 1470; ++i) ASSERT_EQ(out[2 * i], 9800) << i;
    for (int i = 0; i < 1470; ++i) ASSERT_EQ(out[2 * i + 1], 1) << "odd elements untouched";
    // Starting one element later fills the odd ones. 32767 x 0.98 is 32111.66, and the fraction is
    // cut off, not rounded.
    ResampleCubic(full.data(), out.data() + 1, 0, 1600, 1600, 1470, 2);
    for (int i = 0; i < 1470; ++i) ASSERT_EQ(out[2 * i + 1], 32111) << i;
    // f >= e writes nothing.
    std::vector<int16_t> none(10, 7);
    ResampleCubic(constant.data(), none.data(), 5, 5, 1600, 1470, 1);
    EXPECT_EQ(none, std::vector<int16_t>(10, 7));
}

TEST(ZWCResampler, MatchesPythonModelOfTheArithmetic) {
    // The fixed seed gives the same block in every run, so a mismatch can be repeated.
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> d(-32768, 32767);
    std::vector<int16_t> block(1600);
    std::string list;
    for (auto& s : block) {
        s = static_cast<int16_t>(d(rng));
        list += std::to_string(s) + ",";
    }
    std::vector<int16_t> out(1470);
    ResampleCubic(block.data(), out.data(), 0, 1600, 1600, 1470, 1);
    // The step is 104857600 / 1470, cut to 71331. Output 1 is therefore at input sample 1 with
    // phase 5795 >> 11 = 2. Output 1469 is at sample 1598, phase 28, and its fourth tap, 1600, is
    // clamped to 1599, just as tap -1 of output 0 is clamped to 0. The gain is applied to each tap
    // before the sum, and int() cuts toward zero before the shift; a change to either order can
    // move a result by one.
    const std::string script =
        "x = [" + list + "]\n"
        "n = len(x)\n"
        "def tap(i):\n"
        "    return x[min(max(i, 0), n - 1)]\n"
        "step = (1600 * 65536) // 1470\n"
        "res = []\n"
        "for i in range(1470):\n"
        "    p = i * step; k = p >> 16; ph = (p >> 11) & 31\n"
        "    w = [-ph**3 + 64*ph**2 - 1024*ph, 3*ph**3 - 160*ph**2 + 65536, -3*ph**3 + 128*ph**2 + 1024*ph, ph**3 - 32*ph**2]\n"
        "    s = 0.0\n"
        "    for j in range(4):\n"
        "        s += float(tap(k - 1 + j) * w[j]) * 0.98\n"
        "    v = int(s) >> 16\n"
        "    res.append(max(-32767, min(32767, v)))\n"
        "print(' '.join(str(v) for v in res))\n";
    std::istringstream in(RunPython(script));
    std::vector<int16_t> expected;
    for (int v; in >> v;) expected.push_back(static_cast<int16_t>(v));
    // If Python fails, the list is short or empty; stopping here keeps the loop below from reading
    // past its end.
    ASSERT_EQ(expected.size(), out.size());
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], expected[i]) << "sample " << i;
}

TEST(ZWCBoardClaims, LastUserReleases) {
    // A true result marks a change of state: the first user to come and the last one to go. Calls
    // in between return false.
    EXPECT_TRUE(ZWCBoardClaims::AddUser(77));
    EXPECT_FALSE(ZWCBoardClaims::AddUser(77));
    EXPECT_EQ(ZWCBoardClaims::Users(77), 2u);
    EXPECT_FALSE(ZWCBoardClaims::RemoveUser(77));
    EXPECT_TRUE(ZWCBoardClaims::RemoveUser(77));
    // Removing a user when none is left is not reported as a second release.
    EXPECT_FALSE(ZWCBoardClaims::RemoveUser(77));
}

TEST(ZWCHelperProgram, StartsWithAnArgumentArrayNeverAShell) {
    StoreFolder folder;
    // The key file is looked up as Zav/ZAV below this folder, so the variable is set before the
    // first read.
    setenv("XDG_CONFIG_HOME", folder.folder.c_str(), 1);
    std::filesystem::create_directories(folder.folder + "/Zav");
    const std::string d = folder.folder;
    // A shell would expand $PPID and run "y" after the ';'.
    std::ofstream(d + "/Zav/ZAV") << "other=1\nmultiChannelConfigPath=/usr/bin/touch \"" << d << "/a b\" " << d
                                  << "/$PPID " << d << "/x;y\n";
    std::string line;
    ASSERT_TRUE(ReadZavKeyValue("multiChannelConfigPath", line));
    const std::vector<std::string> args = SplitCommandLine(line);
    // The program and three paths. The quotes hold "a b" together and are themselves dropped.
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[1], d + "/a b");
    ASSERT_TRUE(StartHelperProgram(line));
    const std::vector<std::string> made = {d + "/a b", d + "/$PPID", d + "/x;y"};
    // The helper is a process of its own and may create the files after the call has returned, so
    // they are polled for up to 300 x 10 ms, about three seconds.
    for (int i = 0; i < 300; ++i) {
        bool all = true;
        for (const auto& m : made) all = all && std::filesystem::exists(m);
        if (all) break;
        usleep(10000);
    }
    for (const auto& m : made) EXPECT_TRUE(std::filesystem::exists(m)) << m;
    // A shell would have ended the command at the semicolon and created a file named x.
    EXPECT_FALSE(std::filesystem::exists(d + "/x"));
    EXPECT_FALSE(StartHelperProgram(""));
    EXPECT_FALSE(ReadZavKeyValue("missing", line));
    // Keeps later tests from looking for their configuration in the deleted folder.
    unsetenv("XDG_CONFIG_HOME");
}

TEST(ZWCFuzz, RandomTextsNeverCrashTheReaders) {
    std::mt19937 rng(7);
    // Letters, digits and separators of the routing names, plus blanks and a quote for the command
    // line splitter, so random texts get further than the first lookup.
    const std::string alphabet = "sdifbhmcu1234567890_-| \t\"rgbyvoutkdlnas";
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // Lengths run from 0 to 39, so empty texts are tried too.
        const int length = static_cast<int>(rng() % 40);
        for (int i = 0; i < length; ++i) text += alphabet[rng() % alphabet.size()];
        // Mutate a known good text too.
        std::string good = "hdmi1rgb-csc1|csc1-fb1|fb1-sdi1_out";
        // One replaced character leaves most links intact and reaches the code behind a successful
        // lookup, which purely random text seldom does.
        good[rng() % good.size()] = alphabet[rng() % alphabet.size()];
        for (const std::string& t : {text, good}) {
            for (const auto& c : ParseRoutingText(t)) {
                // Whatever the parser returns must have real ids on both sides; a name it cannot
                // resolve must not come through as a negative one.
                ASSERT_GE(c.first, 0);
                ASSERT_GE(c.second, 0);
            }
            (void)SplitCommandLine(t);
            (void)DeviceNameFromIdentifier(t);
            (void)InputKeyToSource(t);
        }
    }
}
