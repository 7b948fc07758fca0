// The device settings store: the first apply on an empty store programs the
// board in the table's order (compared with a trace written out from the
// table by hand) and writes the per-user keys (read back with Python's
// sqlite3); values stored under their own spelling come back.
#include "media/devices/tests/DeviceTestSupport.h"

#include "base/persistence/ZAVPersistence.h"
#include "media/core/data/RynDataDevice.h"
#include "media/devices/DeviceSettings.h"
#include "media/devices/RynDevice2Vrd.h"
#include "media/devices/RynDeviceFactory.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/CVRDVidProc.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace {

constexpr uint32_t kZoRa = 0x5A6F5261;

class Settings : public devtest::Boards {
protected:
    std::unique_ptr<RynDevice2Vrd> OpenClaimed() {
        std::unique_ptr<RynDevice2Vrd> d(static_cast<RynDevice2Vrd*>(RynDeviceFactory::CreateDevice(0, 1)));
        RynDataDevice record;
        record.SetType64(RynDataDevice::kBoardIndex, 0);
        record.SetType64(RynDataDevice::kSignature, kZoRa);
        d->Set(&record);
        EXPECT_EQ(d->Open(uint8_t(1)), 0);
        return d;
    }
    // name -> value of every per-user row, through Python's sqlite3.
    std::map<std::string, std::string> UserKeys() {
        const std::string db = dir_ + "/user/com.zav.devicesettings";
        const std::string out = dir_ + "/keys.txt";
        EXPECT_TRUE(ZAVPersistence::FlushDeferred());  // on the disk, as another program reads it
        const std::string cmd = std::string(ZAV_PYTHON) +
                                " -c \"import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); "
                                "[print(n+'\\t'+str(v)) for n,v in c.execute('select name,value from persistence')]\" '" +
                                db + "' > '" + out + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::map<std::string, std::string> keys;
        std::ifstream in(out);
        std::string line;
        while (std::getline(in, line)) {
            const size_t tab = line.find('\t');
            if (tab != std::string::npos) keys[line.substr(0, tab)] = line.substr(tab + 1);
        }
        return keys;
    }
};

// Virtual-register writes of the first apply on a store without values, in
// the table's order, for a board of the Tolvan 4 family. The registers are
// numbers on purpose: the trace is what the driver sees.
const std::vector<std::pair<uint32_t, uint32_t>>& GoldenTrace()
{
    static const std::vector<std::pair<uint32_t, uint32_t>> trace = {
        {10378, 1}, {10169, 0}, {10270, 1}, {10121, 0}, {10391, 1}, {10120, 0}, {10128, 2}, {10269, 0},
        {10268, 1}, {10181, 0}, {10182, 3}, {10165, 0}, {10022, 0}, {10023, 0}, {10264, 0}, {10265, 0},
        {10266, 0}, {10024, 0}, {10396, 1}, {10122, 3}, {10156, 1}, {10157, 0}, {10158, 7}, {10159, 0},
        {10160, 0}, {10173, 0}, {10124, 0}, {10025, 1}, {10143, 1}, {10026, 0}, {10142, 0}, {10367, 1},
        {10272, 4}, {10043, 1}, {10040, 0}, {10041, 0}, {10148, 0}, {10042, 0}, {10045, 1}, {10267, 2},
        {10132, 0}, {10133, 0}, {10136, 1}, {10137, 1}, {10149, 1}, {10150, 1}, {10134, 2}, {10135, 2},
        {10152, 1}, {10153, 1}, {10171, 1}, {10172, 1}, {10131, 2}, {10151, 2}, {10138, 1}, {10139, 1},
        {10126, 0}, {10127, 0}, {10125, 1}, {10161, 0}, {10123, 0}, {10162, 0}, {10163, 1}, {10146, 0},
        {10144, 0}, {10145, 0}, {10174, 0}, {10175, 1}, {10176, 0}, {10177, 1}, {10178, 1}, {10129, 0},
        {10140, 64}, {10141, 238},
        // Output-select check of this family: 0 lies outside 5-10 and is set again.
        {10266, 0}, {10024, 0},
        // The claim's own flag after the apply.
        {10374, 1},
    };
    return trace;
}

TEST_F(Settings, FirstApplyProgramsTheBoardInOrderAndStoresTheUserKeys)
{
    std::set<uint32_t> watched;
    for (const auto& w : GoldenTrace()) watched.insert(w.first);
    std::vector<ZAVSimBoard::WriteLogEntry> log;
    ZAVSimBoard::SetWriteLog(&log);
    auto d = OpenClaimed();
    ZAVSimBoard::SetWriteLog(nullptr);
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    for (const auto& e : log)
        if (e.board == log.front().board && watched.count(e.reg) && e.mask == 0xFFFFFFFFu)
            seen.emplace_back(e.reg, e.value);
    // Close's and the claim's writes come after; compare the apply's part.
    ASSERT_GE(seen.size(), GoldenTrace().size());
    seen.resize(GoldenTrace().size());
    EXPECT_EQ(seen, GoldenTrace());

    const auto keys = UserKeys();
    const std::map<std::string, std::string> expected = {
        {"Is Default Device", "0"}, {"Everyframe Task Mode", "1"}, {"Capture Reference Select", "2"},
        {"Gamma Mode", "1"}, {"Gamma Mode UI", "1"}, {"SDIOut 1 Transport Type", "3"},
        {"HDMI Input range", "0"}, {"HDMI Output range", "0"}, {"Video Limiting", "0"},
        {"Matte Color", std::to_string(0x20080200)}, {"PanMode Offset V", "238"}, {"Use QT Timecode", "1"},
        {"User LUT Type", "7"}, {"User LUT Gain Blue", "1.000000"}, {"Default Video Output Mode", "4"},
        {"Audio Input", "2"}, {"Active Video Out Filter", "7"}, {"4k Output Transport", "1"},
        {"HDMI Output Select", "0"}, {"SDI Output1 Stereo3D Mode", "1"},
    };
    for (const auto& k : expected) {
        auto it = keys.find(k.first);
        ASSERT_NE(it, keys.end()) << k.first;
        EXPECT_EQ(it->second, k.second) << k.first;
    }
    for (const char* absent : {"Video hOffset", "Video vOffset", "Video Format", "Output Timecode Type",
                               "Output Timecode Offset", "User LUT File Path", "HDMI Input Range",
                               "HDMI Output Range", "Dual Stream 1 Transport Type", "VideoProcessing Enable"})
        EXPECT_EQ(keys.count(absent), 0u) << absent;
    // Every "stored as" key of the table (the LUT path only when not empty).
    EXPECT_EQ(keys.size(), 99u);
}

TEST_F(Settings, AppliedOncePerDriverStart)
{
    { auto d = OpenClaimed(); }
    std::vector<ZAVSimBoard::WriteLogEntry> log;
    ZAVSimBoard::SetWriteLog(&log);
    { auto d = OpenClaimed(); }
    ZAVSimBoard::SetWriteLog(nullptr);
    for (const auto& e : log) EXPECT_NE(e.reg, kVRegSettingsApplied);
}

TEST_F(Settings, UserValuesComeBackUnderTheSpellingTheyWereStoredUnder)
{
    DeviceSettings store;
    CVRDVidProc* card = new CVRDVidProc(0, false, 256);
    store.OpenDevice(card, 0x10518400, 0);
    store.StoreValue("HDMI Input range", 1);
    store.StoreValue("HDMI Output range", 1);
    store.StoreValue("SDIOut 1 Transport Type", 5);
    store.StoreValue("Capture Reference Select", 0);
    store.StoreValue("Gamma Mode", 0);
    store.StoreValue("HDMI Output Select", 6);
    store.LoadDefaults();
    store.ApplyToDevice();
    EXPECT_EQ(store.RestoreValue("HDMI Input range", -1), 1);
    EXPECT_EQ(store.RestoreValue("HDMI Output range", -1), 1);
    EXPECT_EQ(store.RestoreValue("SDIOut 1 Transport Type", -1), 5);
    EXPECT_EQ(store.RestoreValue("Capture Reference Select", -1), 2);
    EXPECT_EQ(store.RestoreValue("Gamma Mode", -1), 1);
    EXPECT_EQ(store.RestoreValue("HDMI Output Select", -1), 6);  // inside 5-10 on this family
    uint32_t v = 0;
    ASSERT_TRUE(card->ReadRegister(kVRegSDIOut1TransportType, v));
    EXPECT_EQ(v, 5u);
    bool range = false;
    ASSERT_TRUE(card->GetHDMIInputRange(range));
    EXPECT_TRUE(range);
    EXPECT_EQ(store.AreSettingsApplied(), 1);
    store.CloseDevice();
    EXPECT_EQ(store.AreSettingsApplied(), -1);
    EXPECT_EQ(store.ApplicationId(), "com.zav.Device");
}

TEST_F(Settings, OutputSelectCheckOfOtherFamilies)
{
    DeviceSettings store;
    store.OpenDevice(new CVRDVidProc(1, false, 256), 0x10538200, 1);
    store.StoreValue("HDMI Output Select", 6);
    store.StoreValue("Analog Output", 9);
    store.LoadDefaults();
    store.ApplyToDevice();
    EXPECT_EQ(store.RestoreValue("HDMI Output Select", -1), 0);
    EXPECT_EQ(store.RestoreValue("Analog Output", -1), 9);
}

TEST_F(Settings, StoreWithoutCardAndTextsCutToTheBuffer)
{
    DeviceSettings store;
    EXPECT_EQ(store.AreSettingsApplied(), -1);
    store.OpenDevice(nullptr, 0x10518400, 0);
    EXPECT_EQ(store.SerialNumber(), "00000000");
    EXPECT_EQ(store.ApplicationId(), "com.zav.devicesettings");
    store.StoreLutFilePath("/a/long/path.cube");
    char cut[8];
    store.RestoreString("User LUT File Path", cut, sizeof cut);
    EXPECT_STREQ(cut, "/a/long");
    char none[8] = "x";
    store.RestoreString("Nothing", none, sizeof none);
    EXPECT_STREQ(none, "");
    EXPECT_EQ(store.RestoreValue("Nothing", 42), 42);
    EXPECT_DOUBLE_EQ(store.RestoreDouble("Nothing", 2.5), 2.5);
    uint8_t blob[4] = {9, 9, 9, 9};
    EXPECT_FALSE(store.RestoreBlob("Nothing", blob, 4));
    EXPECT_EQ(blob[0], 9);
    store.ApplyToDevice();  // no open card: nothing happens
    EXPECT_EQ(store.RestoreValue("Gamma Mode", -1), -1);
}

}  // namespace

// The user LUT goes to banks 8 and 9 as well on models with a fifth output and
// five or more LUTs (Velmar 88: LUT control 2, bank n selects bit 8 + n/2 of
// register 376), and never on the others (Tolvan 4: banks 8/9 would set bit
// 20 of register 68).
TEST_F(Settings, UserLutReachesBanks8And9OnlyWhereTheModelHasThem)
{
    struct Case {
        uint32_t board, deviceId, reg, mask;
        bool expected;
    };
    const Case cases[] = {
        {1, 0x10538200, 376, 1u << 12, true},
        {0, 0x10518400, 68, 1u << 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviceId);
        DeviceSettings store;
        CVRDVidProc* card = new CVRDVidProc(c.board, false, 256);
        store.OpenDevice(card, c.deviceId, int(c.board));
        store.StoreValue("User LUT Type", 0);
        ASSERT_TRUE(card->WriteRegister(kVRegGammaMode, 0));
        std::vector<ZAVSimBoard::WriteLogEntry> log;
        ZAVSimBoard::SetWriteLog(&log);
        store.ApplyUserLut();
        ZAVSimBoard::SetWriteLog(nullptr);
        int bankWrites = 0;
        bool done = false;
        for (const auto& e : log) {
            if (e.reg == c.reg && e.mask == c.mask) ++bankWrites;
            if (e.reg == kVRegLoadedCurveType && e.value == 1) done = true;
        }
        EXPECT_TRUE(done);
        EXPECT_EQ(bankWrites, c.expected ? 2 : 0);
        store.CloseDevice();
    }
}
