// Stored values are read from a file any program (or a person with the sqlite3
// tool) may have written: bounded random values of every kind under every key
// must give answers, never a crash, and the apply sequence must still run.
#include <random>
#include <string>

#include "devicepanel/tests/DeviceSettingsTestSupport.h"

using dptest::SettingsTest;

TEST_F(SettingsTest, RandomStoredTextsReadAsNumbersWithoutHarm) {
    auto ds = Open(0);
    ds->LoadDefaults();
    std::mt19937 rng(4242);
    const char* const kPieces[] = {"", "-", "+", " ", "9999999999999999999", "-2147483649", "1e308", "nan",
                                   "0x10", "abc", "\t7", "3.9", "\xff\xfe", "2147483647", "-0"};
    std::string values;
    for (int round = 0; round < 4; ++round) {
        std::string sql = "BEGIN;";
        for (int i = 0; i < int(DeviceSettingCount()); ++i) {
            std::string text;
            const int parts = int(rng() % 3);
            for (int p = 0; p <= parts; ++p) text += kPieces[rng() % (sizeof kPieces / sizeof kPieces[0])];
            for (char& c : text)
                if (c == '\'' || c == '"') c = ' ';
            sql += "DELETE FROM persistence WHERE name = '" + std::string(DeviceSettingRow(i).key) + "';";
            sql += "INSERT INTO persistence (name, value, dev_name, dev_num) VALUES ('" +
                   std::string(DeviceSettingRow(i).key) + "', '" + text + "', '" + ds->DeviceTypeName() + "', 'DPA1');";
        }
        sql += "COMMIT;";
        ASSERT_TRUE(ds->StoreValue("Tab Choice", 0));  // makes the tables
        ASSERT_TRUE(ZAVPersistence::FlushDeferred());
        zavtest::RunShell("sqlite3 -batch '" + UserDb() + "' \"" + sql + "\"");
        ASSERT_EQ(Sql(UserDb(), "SELECT count(*) >= " + std::to_string(DeviceSettingCount()) + " FROM persistence"), "1\n");
        for (int i = 0; i < int(DeviceSettingCount()); ++i) (void)ds->Get(DeviceSettingId(i), false);
        (void)ds->GetUserLutGainRed(false);
        EXPECT_TRUE(ds->ApplyToDevice(false));
        EXPECT_EQ(ds->GetGammaMode(true), 1);
    }
}
