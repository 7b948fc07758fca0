// The per-user store as the settings model uses it: devices of one model keep
// their own rows, a reset removes only one device's rows, concurrent writers
// from two processes lose nothing, failed writes are answered false, and every
// key reads back under the spelling it was written with.
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "devicepanel/tests/DeviceSettingsTestSupport.h"

using dptest::SettingsTest;

TEST_F(SettingsTest, TwoDevicesOfOneModelKeepTheirOwnRows) {
    auto a = Open(0);
    auto b = Open(1);
    ASSERT_EQ(a->DeviceTypeName(), b->DeviceTypeName());
    ASSERT_NE(a->DeviceNumber(), b->DeviceNumber());
    a->LoadDefaults();
    b->LoadDefaults();
    ASSERT_TRUE(a->SetAudioInputDelay(11));
    ASSERT_TRUE(b->SetAudioInputDelay(22));
    EXPECT_EQ(a->GetAudioInputDelay(false), 11);
    EXPECT_EQ(b->GetAudioInputDelay(false), 22);
    EXPECT_EQ(a->GetAudioInputDelay(true), 11);  // and on the board
    EXPECT_EQ(Sql(UserDb(), "SELECT dev_num, value FROM persistence WHERE name = 'Audio Input Delay' ORDER BY dev_num"),
              "DPA1|11\nDPB2|22\n");
}

TEST_F(SettingsTest, ResetOfOneDeviceLeavesTheOthersRows) {
    auto a = Open(0);
    auto b = Open(1);
    ASSERT_TRUE(a->LoadAndApply());
    ASSERT_TRUE(b->LoadAndApply());
    ASSERT_TRUE(a->SetTestPatternChoice(9));
    ASSERT_TRUE(b->SetTestPatternChoice(12));
    const std::string bRows =
        Sql(UserDb(), "SELECT name, value FROM persistence WHERE dev_num = 'DPB2' ORDER BY name");
    ASSERT_FALSE(bRows.empty());

    ASSERT_TRUE(a->ResetToDefaults());
    EXPECT_EQ(Sql(UserDb(), "SELECT name, value FROM persistence WHERE dev_num = 'DPB2' ORDER BY name"), bRows);
    EXPECT_EQ(b->GetTestPatternChoice(false), 12);
    // The reset device is back at its defaults, on the board and in the store,
    // not at the other device's values.
    EXPECT_EQ(a->GetTestPatternChoice(false), 1);
    EXPECT_EQ(a->GetTestPatternChoice(true), 1);
    EXPECT_EQ(Sql(UserDb(), "SELECT value FROM persistence WHERE dev_num = 'DPA1' AND name = 'TestPattern Choice'"),
              "1\n");
}

TEST_F(SettingsTest, TwoProcessesSettingDifferentKeysAtOnceLoseNothing) {
    // Each process writes its own half of the catalogue's integer keys, many
    // times over, into the same store file at the same time.
    std::vector<DeviceSettingId> ids;
    for (int i = 0; i < int(DeviceSettingCount()); ++i)
        if (!(DeviceSettingRow(i).flags & (kDsText | kDsDouble))) ids.push_back(DeviceSettingId(i));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    std::vector<pid_t> children;
    for (int half = 0; half < 2; ++half) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            char go = 0;
            if (::read(ready[0], &go, 1) != 1) ::_exit(3);
            DeviceSettings ds;
            ds.LoadDefaults();
            int failures = 0;
            for (int round = 0; round < 3; ++round)
                for (size_t i = size_t(half); i < ids.size(); i += 2)
                    if (!ds.Set(ids[i], 1000 + int(i) * 10 + round)) ++failures;
            // What a clean exit does (this child leaves without one).
            if (!ZAVPersistence::FlushDeferred()) ++failures;
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    ASSERT_EQ(::write(ready[1], "gg", 2), 2);  // both start together
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ::close(ready[0]);
    ::close(ready[1]);
    DeviceSettings ds;
    ds.LoadDefaults();
    for (size_t i = 0; i < ids.size(); ++i) {
        const DeviceSettingSpec& row = DeviceSettingRow(ids[i]);
        const int expected = (row.flags & kDsBool) ? 1 : 1000 + int(i) * 10 + 2;
        EXPECT_EQ(ds.Get(ids[i], false), expected) << row.key;
    }
    EXPECT_EQ(Sql(mUser + "com.zav.Device", "SELECT count(*) FROM persistence"),
              std::to_string(ids.size()) + "\n");
}

TEST_F(SettingsTest, AFailedStoreIsAnsweredFalseAndReported) {
    DeviceSettings ds;
    ds.LoadDefaults();
    // The store's file name is taken by a folder: no database can open there.
    zavtest::RunShell("mkdir -p '" + mUser + "com.zav.Device'");
    struct stat st;
    ASSERT_EQ(::stat((mUser + "com.zav.Device").c_str(), &st), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(ds.SetDskMode(2));
    EXPECT_FALSE(ds.StoreDouble("User LUT Gain Red", 2.0));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("## ERROR:  DeviceSettings - could not store \"DSK Mode\""), std::string::npos) << err;
    EXPECT_EQ(ds.GetDskMode(false), 0);
}

TEST_F(SettingsTest, EveryKeyReadsBackUnderTheSpellingItWasWrittenWith) {
    auto ds = Open(0);
    ds->LoadDefaults();
    std::set<std::string> keys;
    for (int i = 0; i < int(DeviceSettingCount()); ++i) {
        const DeviceSettingSpec& row = DeviceSettingRow(i);
        EXPECT_TRUE(keys.insert(row.key).second) << "duplicate key " << row.key;
        EXPECT_EQ(FindDeviceSetting(row.key), &row);
        if (row.flags & (kDsText | kDsDouble)) continue;
        const int value = (row.flags & kDsBool) ? 1 : 40 + i;
        ASSERT_TRUE(ds->StoreValue(row.key, value));
        EXPECT_EQ(ds->Get(row.id, false), value) << row.key;
    }
    // The keys whose spelling differs between programs are stored exactly so.
    for (const char* key : {"HDMI Input range", "HDMI Output range", "SDIOut 1 Transport Type", "TestPattern Choice",
                            "DBL Audio Enable", "LTC On Ref-In Select"})
        EXPECT_EQ(Sql(UserDb(), std::string("SELECT count(*) FROM persistence WHERE name = '") + key + "'"), "1\n")
            << key;
    EXPECT_EQ(FindDeviceSetting("HDMI Input Range"), nullptr);
}

TEST_F(SettingsTest, BorrowedDefaultsAndTheRedGainTruncation) {
    {
        ZAVPersistence common("com.zav.Device", "", "", true);
        const double red = 1.7;
        const int32_t stereo = 3, hdmiIn = 1;
        ASSERT_TRUE(common.SetValue("User LUT Gain Red", &red, ZAVPersistence::kTypeDouble, 0));
        ASSERT_TRUE(common.SetValue("SDI Input1 Stereo3D Mode", &stereo, ZAVPersistence::kTypeInt32, 0));
        ASSERT_TRUE(common.SetValue("HDMI Input range", &hdmiIn, ZAVPersistence::kTypeInt32, 0));
        ASSERT_TRUE(common.SetValue("DSK Foreground Mode", &stereo, ZAVPersistence::kTypeInt32, 0));
    }
    DeviceSettings ds;
    ds.LoadDefaults();
    EXPECT_DOUBLE_EQ(ds.GetUserLutGainBlue(false), 1.0);
    EXPECT_EQ(ds.GetSdiOutputStereo3dMode(0, false), 3);
    EXPECT_EQ(ds.GetFrameBufferStereo3dMode(0, false), 3);
    EXPECT_EQ(ds.GetHdmiOutputRange(false), 1);
    EXPECT_EQ(ds.GetDskForegroundMode(false), 0);  // never read from the defaults store
    EXPECT_EQ(ds.GetGammaModeUi(false), 1);
}
