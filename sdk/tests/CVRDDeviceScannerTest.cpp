// The device scanner over simulated boards.
#include <gtest/gtest.h>

#include "sdk/include/VRDMessageRecords.h"
#include "sdk/src/CVRDDeviceScanner.h"
#include "sdk/src/VRDDeviceIDs.h"
#include "sdk/src/VRDDeviceFeatures.h"
#include "sdk/src/VRDSimBoardModels.h"
#include "sdk/tests/SimBoardFixture.h"
#include "simboard/ZAVSimBoardConfig.h"
#include "simboard/ZAVSimBoardRegistry.h"

using sdktest::SimBoards;

namespace {
// Runs the device scanner against simulated boards and checks the records it builds, the list it
// keeps, and the handling of model words and configuration text. The configuration decides what a
// scanner finds: two boards from the base fixture, nothing for "none", and one default board when
// there is no configuration. A new scanner already holds its list, and boards added to the
// registry later show up only after a rescan. The tests without a fixture work on names, words and
// text alone.
class NoBoards : public SimBoards {
    std::string Config() const override { return "none"; }
};
class DefaultBoards : public SimBoards {
    void SetUp() override {
        // The base set-up runs first so that these changes to the environment have the last word,
        // whatever it put there.
        SimBoards::SetUp();
        unsetenv("ZAV_SIMBOARD_CONFIG");
        setenv("XDG_CONFIG_HOME", ZAV_TEST_OUT "/no-such-config", 1);
    }
};
}  // namespace

TEST_F(SimBoards, ListsEveryBoardWithItsRecord) {
    CVRDDeviceScanner scanner;
    ASSERT_EQ(scanner.GetNumDevices(), 2u);
    VRDDeviceInfo d;
    ASSERT_TRUE(scanner.GetDeviceInfo(0, d));
    EXPECT_EQ(d.deviceID, DEVICE_ID_TOLVAN4);
    EXPECT_EQ(d.boardIndex, 0u);
    EXPECT_EQ(d.slot, 0u);
    // The index follows the model name with a dash but no space before it; DisplayName, tested
    // below, adds that space for showing.
    EXPECT_EQ(d.name, "Tolvan4- 0");
    EXPECT_EQ(d.serialNumber, ZAVSimBoardModel::SerialFromText("ZT4-0001"));
    EXPECT_EQ(d.numVideoInputs, 4);
    EXPECT_EQ(d.numVideoOutputs, 4);
    EXPECT_EQ(d.numHDMIVideoOutputs, 1);
    EXPECT_EQ(d.numAnalogVideoOutputs, 1);
    EXPECT_TRUE(d.quadFormats);
    EXPECT_TRUE(d.multiFormat);
    EXPECT_FALSE(d.alwaysFalse1);
    EXPECT_EQ(d.numSerialPorts, 1);
    EXPECT_EQ(d.numAudioSystems, 4);
    EXPECT_EQ(d.deviceValueB, 0x10000u);
    EXPECT_EQ(d.audioSampleRates, (std::vector<uint32_t>{48000, 96000}));
    EXPECT_EQ(d.audioBitsPerSample, (std::vector<uint32_t>{32}));
    EXPECT_EQ(d.audioChannelCounts, (std::vector<uint32_t>{8}));
    EXPECT_EQ(d.audioInputSources, (std::vector<uint32_t>{VRDFourCC('i', 's', 'd', 'i'), VRDFourCC('i', 'a', 'e', 's'),
                                                         VRDFourCC('i', 'a', 'l', 'g')}));
    // The first character goes in the top byte: 'i' 0x69, 's' 0x73, 'd' 0x64, 'i' 0x69.
    EXPECT_EQ(d.audioInputSources[0], 0x69736469u);
    EXPECT_EQ(d.audioOutputs, (std::vector<uint32_t>{VRDFourCC('o', 'u', 't', ' ')}));
    ASSERT_TRUE(scanner.GetDeviceInfo(1, d));
    EXPECT_EQ(d.name, "Velmar88- 1");
    EXPECT_EQ(d.numVideoInputs, 8);
    EXPECT_FALSE(scanner.GetDeviceInfo(2, d));
    EXPECT_TRUE(scanner.DeviceIDPresent(DEVICE_ID_VELMAR88));
    EXPECT_FALSE(scanner.DeviceIDPresent(DEVICE_ID_ONDRA4K));
}

TEST_F(SimBoards, RescanFindsNewBoardsAndCopiesAreIndependent) {
    CVRDDeviceScanner scanner;
    CVRDDeviceScanner copy(false);
    copy = scanner;
    ASSERT_EQ(copy.GetNumDevices(), 2u);
    // The copy must own its vectors: the extra rate makes three in the copy, while the source
    // keeps its two.
    copy.GetDeviceList()[0].audioSampleRates.push_back(1);
    EXPECT_EQ(scanner.GetDeviceList()[0].audioSampleRates.size(), 2u);

    ZAVSimBoardRegistry registry;
    ASSERT_TRUE(registry.Attach());
    ZAVSimBoardModel m;
    ASSERT_TRUE(VRDSimBoardModelFor("Ondra4K", &m, nullptr));
    ASSERT_TRUE(registry.Add(m, nullptr, nullptr));
    VRDDeviceInfo d;
    // Index 2 is still past the end of the stored list although the board now exists; passing true
    // as the third argument rescans before the lookup.
    EXPECT_FALSE(scanner.GetDeviceInfo(2, d));
    ASSERT_TRUE(scanner.GetDeviceInfo(2, d, true));
    EXPECT_EQ(d.deviceID, DEVICE_ID_ONDRA4K);
    // The argument caps how many boards are scanned, so 0 empties the list even with three boards
    // present.
    EXPECT_EQ(scanner.ScanHardware(0), 0u);
    EXPECT_EQ(scanner.GetNumDevices(), 0u);
    // The scan stops at the first board that does not open: a removed board
    // in the middle leaves the later ones numbered after it.
    ASSERT_TRUE(registry.Remove(0, nullptr));
    // With the first of three boards removed, two remain and Velmar88 moves from index 1 to 0, so
    // an index kept across a rescan can come to mean another board.
    scanner.ScanHardware(256);
    ASSERT_EQ(scanner.GetNumDevices(), 2u);
    EXPECT_EQ(scanner.GetDeviceList()[0].deviceID, DEVICE_ID_VELMAR88);
}

TEST_F(NoBoards, EmptyList) {
    CVRDDeviceScanner scanner;
    EXPECT_EQ(scanner.GetNumDevices(), 0u);
    VRDDeviceInfo d;
    EXPECT_FALSE(scanner.GetDeviceInfo(0, d));
}

TEST_F(DefaultBoards, WithoutConfigurationThereIsOneDefaultBoard) {
    CVRDDeviceScanner scanner;
    ASSERT_EQ(scanner.GetNumDevices(), 1u);
    // A missing configuration differs from "none": it yields the default model, not an empty list.
    EXPECT_EQ(scanner.GetDeviceList()[0].deviceID, kVRDDefaultSimBoardModel);
}

TEST(SimBoardModels, ModelWordsAndTheirFacts) {
    ZAVSimBoardModel m;
    std::string err;
    // Letter case, a space or a hyphen makes no difference to a model word, and the device ID in
    // hexadecimal is accepted as well.
    for (const char* word : {"Tolvan4", "TOLVAN 4", "tolvan-4", "0x10518400"}) {
        ASSERT_TRUE(VRDSimBoardModelFor(word, &m, &err)) << word;
        EXPECT_EQ(m.deviceID, 0x10518400u);
    }
    EXPECT_EQ(m.numChannels, 4u);
    EXPECT_EQ(m.flashBytes, 64u * 0x40000u);
    // 111 frames of 8 MiB make 888 MiB, whereas the Velmar88 below has a full 1 GiB, or 128 such
    // frames.
    EXPECT_EQ(m.frameMemoryBytes, 111ull * 0x800000);
    ASSERT_TRUE(VRDSimBoardModelFor("Velmar88", &m, &err));
    EXPECT_EQ(m.frameMemoryBytes, 0x40000000ull);  // reaches the audio base
    EXPECT_FALSE(VRDSimBoardModelFor("Tolvan9", &m, &err));
    EXPECT_NE(err.find("Tolvan9"), std::string::npos);
    // A well-formed number is not enough; the ID has to belong to a known model.
    EXPECT_FALSE(VRDSimBoardModelFor("0x12345678", &m, &err));
}

// The programs show "Tolvan3G - 0", not the identifier's "Tolvan3G- 0"; the
// identifier itself is what stored settings and host programs know.
TEST(DeviceDisplayName, SetsTheBoardIndexOffByADash) {
    // Only a dash directly after the name and followed by an index gets the extra space. Text
    // after the index is kept, and a trailing dash or one followed by a letter leaves the name
    // unchanged.
    const struct {
        const char *identifier, *shown;
    } cases[] = {
        {"Tolvan3G- 0", "Tolvan3G - 0"},
        {"Tolvan 4- 12, Slot 3", "Tolvan 4 - 12, Slot 3"},
        {"Tolvan 4 - 0", "Tolvan 4 - 0"},  // already set off
        {"Fake Ondra- 2", "Fake Ondra - 2"},
        {"No index-", "No index-"},
        {"A- B", "A- B"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CVRDDeviceScanner::DisplayName(c.identifier), c.shown) << c.identifier;
    // What the scanner names a board reads well through it.
    VRDDeviceInfo info;
    info.name = DeviceIDToString(DEVICE_ID_TOLVAN3G, false) + "- " + std::to_string(0);
    EXPECT_EQ(CVRDDeviceScanner::DisplayName(info.name), DeviceIDToString(DEVICE_ID_TOLVAN3G, false) + " - 0");
}

// Board configurations are outside text: random ones (model words, settings,
// separators, comments and every byte value, control bytes among them) are
// parsed or refused, never crash, and a refusal quotes nothing raw: every
// byte of its message is printable (or text of UTF-8 beyond the controls).
TEST(SimBoardConfigFuzz, RandomConfigurationsAreParsedOrRefusedWithPrintableMessages) {
    // No fixture runs here, so the models are installed before the first Parse.
    VRDInstallSimBoardModels();
    const char* const pieces[] = {"Tolvan4", "Velmar88", "0x10518400", "none", " ", "\t", "\n", ";", "#", "=",
                                  "serial", "count", "pci", "DB07", "12", "\x1b[2J", "\x07", "\x7f", "\xc2\x9b",
                                  "\xc3\xa9", "\\", "'", "\r"};
    // The fixed seed makes every run produce the same 4000 texts, so a failure can be repeated.
    // The unsigned arithmetic wraps modulo 2^32 by design.
    uint32_t seed = 20240611;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        const int n = int(next() % 12);
        for (int i = 0; i < n; ++i) {
            // About one piece in five is a single arbitrary byte. The shifts use higher bits
            // because the low bits of such a generator repeat after short cycles.
            if (next() % 5 == 0)
                text.push_back(static_cast<char>(next() >> 24));
            else
                text += pieces[(next() >> 8) % (sizeof pieces / sizeof pieces[0])];
        }
        std::vector<ZAVSimBoardModel> boards;
        std::string error;
        if (ZAVSimBoardConfig::Parse(text, &boards, &error)) continue;
        ASSERT_FALSE(error.empty()) << ZAVSimBoardConfig::Printable(text);
        for (size_t i = 0; i < error.size(); ++i) {
            const unsigned char b = static_cast<unsigned char>(error[i]);
            // U+0080 to U+009F are control characters too, encoded in UTF-8 as 0xc2 followed by
            // 0x80-0x9f. Thus 0xc2 0x9b is rejected while 0xc3 0xa9, an accented letter, passes.
            const bool c1 = b == 0xc2 && i + 1 < error.size() && static_cast<unsigned char>(error[i + 1]) <= 0x9f &&
                            static_cast<unsigned char>(error[i + 1]) >= 0x80;
            ASSERT_TRUE(b >= 0x20 && b != 0x7f && !c1)
                << "raw byte " << int(b) << " in: " << ZAVSimBoardConfig::Printable(error) << " for "
                << ZAVSimBoardConfig::Printable(text);
        }
    }
}
