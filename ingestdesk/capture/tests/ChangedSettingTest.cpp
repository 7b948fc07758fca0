// Writing a setting only when it changed: a value the settings file already
// holds (as the file gives it back) leaves the file as it was, anything else
// is written as QSettings writes it.
#include "CaptureTestSettings.h"

#include "ingestdesk/capture/ChangedSetting.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

struct ChangedSetting : ::testing::Test {
    void SetUp() override { capturetest::freshSettings(); }

    // The settings file's inode and change time: a write replaces the file.
    static std::pair<ino_t, long long> fileIdentity()
    {
        struct stat st = {};
        if (stat(QSettings().fileName().toLocal8Bit().constData(), &st) != 0)
            return {0, 0};
        return {st.st_ino, static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec};
    }
};

TEST_F(ChangedSetting, WritesOnlyWhatDiffersFromTheStoredValue)
{
    const struct {
        const char *name;
        QVariant stored;  // invalid: the key is absent
        QVariant value;
        bool written;
    } cases[] = {
        {"absent key", QVariant(), 3, true},
        {"same number", 3, 3, false},
        {"other number", 3, 4, true},
        {"same text", QStringLiteral("untitled_01.mov"), QStringLiteral("untitled_01.mov"), false},
        {"other text", QStringLiteral("a"), QStringLiteral("b"), true},
        {"empty text over text", QStringLiteral("a"), QString(), true},
        {"same unsigned", 0x32767579u, 0x32767579u, false},
        {"negative number", -1, -1, false},
        {"flag", true, true, false},
        {"flag turned off", true, false, true},
        {"number over the same digits as text", QStringLiteral("2"), 2, false},
        {"text over a number", 2, QStringLiteral("2.0"), true},
        {"same list", QStringList{"a", "b"}, QStringList{"a", "b"}, false},
        {"other list", QStringList{"a", "b"}, QStringList{"a", "c"}, true},
        {"nothing over a number", 1, QVariant(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        capturetest::freshSettings();
        if (c.stored.isValid()) {
            QSettings settings;
            settings.setValue(QStringLiteral("k"), c.stored);
        }
        const auto before = fileIdentity();
        bool written = false;
        {
            QSettings settings;
            written = storeChangedSetting(settings, QStringLiteral("k"), c.value);
        }
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(fileIdentity() != before, c.written);
        // Whatever happened, the key now reads as the value written would.
        {
            QSettings probe;
            probe.setValue(QStringLiteral("expected"), c.value);
        }
        QSettings settings;
        EXPECT_EQ(settings.value(QStringLiteral("k")), settings.value(QStringLiteral("expected")));
    }
}

} // namespace
