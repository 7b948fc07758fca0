// Applying stored settings to a simulated board: the registers it leaves, the
// order in which it writes them, and what the per-user store holds afterwards
// (read with the sqlite3 tool).
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "devicepanel/tests/DeviceSettingsTestSupport.h"
#include "simboard/ZAVSimBoard.h"

using dptest::SettingsTest;

namespace {

// Registers and the values a new device carries after its first apply
// (built-in defaults; register 10378 is the settings-applied mark). The
// registers here and below are numbers on purpose: they are what the driver
// holds.
const std::map<uint32_t, uint32_t> kGolden = {
    {10378, 1},  {10169, 1},  {10270, 1},   {10121, 0},  {10391, 1},  {10120, 0},  {10128, 2},
    {10269, 0},  {10268, 1},  {10181, 0},   {10182, 3},  {10165, 0},  {10020, 0},  {10021, 2},
    {10022, 0},  {10023, 0},  {10264, 0},   {10265, 0},  {10266, 0},  {10024, 0},  {10396, 1},
    {10122, 3},  {10156, 1},  {10157, 0},   {10158, 7},  {10159, 0},  {10160, 0},  {10173, 0},
    {10124, 0},  {10025, 1},  {10143, 1},   {10026, 0},  {10142, 0},  {10367, 1},  {10272, 4},
    {10043, 1},  {10040, 0},  {10041, 0},   {10148, 0},  {10042, 0},  {10045, 1},  {10267, 2},
    {10132, 0},  {10133, 0},  {10136, 1},   {10137, 1},  {10149, 1},  {10150, 1},  {10134, 2},
    {10135, 2},  {10152, 1},  {10153, 1},   {10171, 1},  {10172, 1},  {10131, 2},  {10151, 2},
    {10138, 1},  {10139, 1},  {10126, 0},   {10127, 0},  {10125, 1},  {13, 0x20080200},
    {10161, 0},  {10123, 0},  {10162, 0},   {10163, 1},  {10146, 0},  {10144, 0},  {10145, 0},
    {10174, 0},  {10175, 1},  {10176, 0},   {10177, 1},  {10178, 1},  {10129, 0},  {10140, 64},
    {10141, 238},
};

// The order of the writes to those registers (the apply sequence of the
// settings model; VANC mode is written twice, the HDMI and analog output
// selections again by the final correction).
const std::vector<uint32_t> kOrder = {
    10378, 10169, 10270, 10121, 10391, 10120, 10128, 10269, 10268, 10181, 10182, 10165, 10020, 10021,
    10022, 10023, 10264, 10265, 10266, 10024, 10396, 10122, 10156, 10157, 10158, 10121, 10159, 10160,
    10173, 10124, 10025, 10143, 10026, 10142, 10367, 10272, 10043, 10040, 10041, 10148, 10042, 10045,
    10267, 10132, 10133, 10136, 10137, 10149, 10150, 10134, 10135, 10152, 10153, 10171, 10172, 10131,
    10151, 10138, 10139, 10126, 10127, 10125, 13,    10161, 10123, 10162, 10163, 10146, 10144, 10145,
    10174, 10175, 10176, 10177, 10178, 10129, 10140, 10141, 10266, 10024,
};

}  // namespace

TEST_F(SettingsTest, FirstApplyOfAnEmptyStoreGivesTheGoldenRegistersInOrder) {
    auto ds = Open(0);
    ASSERT_TRUE(ds->IsDeviceOpen());
    EXPECT_EQ(ds->AreSettingsApplied(), 0);
    ds->SetIsDefaultDevice(true);

    std::vector<ZAVSimBoard::WriteLogEntry> log;
    ZAVSimBoard::SetWriteLog(&log);
    EXPECT_TRUE(ds->LoadAndApply());
    ZAVSimBoard::SetWriteLog(nullptr);

    for (const auto& [reg, value] : kGolden) {
        uint32_t v = 0xDEADBEEF;
        ASSERT_TRUE(ds->Card()->ReadRegister(reg, v)) << reg;
        EXPECT_EQ(v, value) << "register " << reg;
    }
    EXPECT_EQ(ds->AreSettingsApplied(), 1);

    std::vector<uint32_t> order;
    for (const auto& w : log)
        if (kGolden.count(w.reg) && w.mask == 0xFFFFFFFFu) order.push_back(w.reg);
    EXPECT_EQ(order, kOrder);
}

TEST_F(SettingsTest, FirstApplyStoresTheBuiltInDefaultsUnderTheDevicesIdentity) {
    auto ds = Open(0);
    ASSERT_TRUE(ds->LoadAndApply());
    EXPECT_EQ(ds->ApplicationId(), "com.zav.devicesettings");
    EXPECT_EQ(ds->DeviceNumber(), "DPA1");
    const std::string where =
        " WHERE dev_name = '" + ds->DeviceTypeName() + "' AND dev_num = 'DPA1'";
    struct Row {
        const char* key;
        const char* value;
    } rows[] = {
        {"Gamma Mode", "1"},          {"Capture Reference Select", "2"}, {"Everyframe Task Mode", "1"},
        {"Is Default Device", "0"},   {"Matte Color", "537395712"},      {"Video Limiting", "0"},
        {"SDIOut 1 Transport Type", "3"}, {"Active Video Out Filter", "7"}, {"PanMode Offset V", "238"},
        {"HDMI Input range", "0"},    {"User LUT Type", "7"},            {"User LUT Gain Red", "1.000000"},
        {"SDI Output1 Stereo3D Mode", "1"}, {"Default Video Output Mode", "4"}, {"Audio Input", "2"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Sql(UserDb(), std::string("SELECT value FROM persistence") + where + " AND name = '" +
                                     r.key + "'"),
                  std::string(r.value) + "\n")
            << r.key;
    // Applied but never stored back.
    for (const char* key : {"Video Format", "Output Timecode Type", "Video hOffset", "SDI Output 5",
                            "VideoProcessing Enable", "User LUT File Path"})
        EXPECT_EQ(Sql(UserDb(), std::string("SELECT count(*) FROM persistence WHERE name = '") + key + "'"),
                  "0\n")
            << key;
    // One row per key: nothing stored twice.
    EXPECT_EQ(Sql(UserDb(), "SELECT count(*) FROM (SELECT name FROM persistence" + where +
                                 " GROUP BY name HAVING count(*) > 1)"),
              "0\n");
}

TEST_F(SettingsTest, ApplyForcesGammaCaptureReferenceAndLimitingWhateverWasStored) {
    auto ds = Open(0);
    ds->LoadDefaults();
    ds->StoreValue("Gamma Mode", 0);
    ds->StoreValue("Capture Reference Select", 0);
    ds->StoreValue("Video Limiting", 2);
    ds->StoreValue("HDMI Output Select", 2);
    ds->StoreValue("Output Timecode Type", 1);
    ASSERT_TRUE(ds->ApplyToDevice(false));
    EXPECT_EQ(ds->GetGammaMode(false), 1);
    EXPECT_EQ(ds->RestoreValue("Capture Reference Select", -1), 2);
    EXPECT_EQ(ds->GetVideoLimiting(false), 0);
    EXPECT_EQ(ds->GetVideoLimiting(true), 0);
    EXPECT_EQ(ds->GetOutputTimecodeType(true), 1);  // programmed from the stored value
    EXPECT_EQ(ds->GetHdmiOutputSelect(false), 0);   // 2 is outside 5-10 on this model
}

TEST_F(SettingsTest, ApplyWithTheDefaultsFlagProgramsMachineWideValuesAndStoresNothing) {
    auto ds = Open(0);
    {
        ZAVPersistence common("com.zav.devicesettings", ds->DeviceTypeName().c_str(), "DPA1", true);
        const int32_t choice = 5;
        ASSERT_TRUE(common.SetValue("TestPattern Choice", &choice, ZAVPersistence::kTypeInt32, 0));
    }
    ds->LoadDefaults();
    EXPECT_EQ(ds->LoadedDefault(kDsTestPatternChoice), 5);
    ASSERT_TRUE(ds->ApplyToDevice(true));
    EXPECT_EQ(ds->GetTestPatternChoice(true), 5);
    EXPECT_NE(::access(UserDb().c_str(), F_OK), 0) << "the per-user store was written";
}

TEST_F(SettingsTest, WithoutADeviceGettersAnswerStoredOrDefaultAndSettersOnlyStore) {
    DeviceSettings ds;
    EXPECT_EQ(ds.ApplicationId(), "com.zav.Device");
    EXPECT_FALSE(ds.ApplyToDevice(false));
    EXPECT_FALSE(ds.ApplyVideoProcessing());
    EXPECT_FALSE(ds.ApplyDebugSettings());
    EXPECT_EQ(ds.AreSettingsApplied(), -1);
    ds.LoadDefaults();
    EXPECT_EQ(ds.GetActiveVideoOutFilter(true), 7);
    EXPECT_TRUE(ds.SetActiveVideoOutFilter(3));
    EXPECT_EQ(ds.GetActiveVideoOutFilter(true), 3);
    EXPECT_EQ(ds.GetTestPatternFrameBufferFormat(), 1);
    // Indexed rows: index 4 is SDI Output 5, anything above 4 is SDI Output 1.
    ds.SetSdiOutput(4, 9);
    ds.SetSdiOutput(7, 6);
    EXPECT_EQ(ds.RestoreValue("SDI Output 5", -1), 9);
    EXPECT_EQ(ds.RestoreValue("SDI Output 1", -1), 6);
    EXPECT_EQ(ds.GetSdiOutput(0, false), 6);
    // Bools keep the low byte only.
    EXPECT_TRUE(ds.Set(kDsVancMode, 0x100));
    EXPECT_FALSE(ds.GetVancMode(false));
}
