// The programs' Qt messages: debug lines go into the debug ring under the
// program's log group and never to standard error; warnings and the
// "zav.record" category's records go to both.
#include "widgets/ZavMessageLog.h"

#include "base/system/ZAVDebug.h"
#include "base/tests/support/ProcessTag.h"

#include <QDebug>
#include <QDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// The texts the ring holds for a group, oldest slot first.
std::vector<std::string> ringTexts(int32_t group)
{
    std::vector<std::string> texts;
    uint32_t *words = ZAVDebug::GroupWords();
    if (!words)
        return texts;
    const char *section = reinterpret_cast<const char *>(words) - ZAVDebug::kGroupOffset;
    for (size_t i = 0; i < ZAVDebug::kSlotCount; ++i) {
        const char *slot = section + ZAVDebug::kSlotOffset + i * ZAVDebug::kSlotSize;
        int32_t slotGroup = 0;
        std::memcpy(&slotGroup, slot + 12, 4);
        if (slotGroup == group)
            texts.emplace_back(slot + 288, strnlen(slot + 288, ZAVDebug::kTextBytes));
    }
    return texts;
}

bool contains(const std::vector<std::string> &texts, const std::string &text)
{
    for (const std::string &t : texts)
        if (t == text)
            return true;
    return false;
}

} // namespace

TEST(ZavMessageLog, DebugLinesGoToTheRingWarningsAlsoToStandardError)
{
    // A ring of this test process alone.
    setenv("ZAV_SHM_PREFIX", ("zavmsglog" + zavtest::ProcessTag()).c_str(), 1);
    ZavMessageLog::install(ZavMessageLog::kBenchtoolGroup);
    uint32_t *words = ZAVDebug::GroupWords();
    ASSERT_NE(words, nullptr);
    words[ZavMessageLog::kBenchtoolGroup] = 1;

    ::testing::internal::CaptureStderr();
    qDebug() << "lets run";
    qInfo() << "tally test btns";
    qWarning() << "disk full";
    qCInfo(zavRecord) << "==COMMAND== app/size/";
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("lets run"), std::string::npos) << err;
    EXPECT_EQ(err.find("tally test btns"), std::string::npos) << err;
    EXPECT_NE(err.find("disk full"), std::string::npos) << err;
    // Records a user reads there stay on standard error.
    EXPECT_NE(err.find("==COMMAND== app/size/"), std::string::npos) << err;

    const std::vector<std::string> texts = ringTexts(ZavMessageLog::kBenchtoolGroup);
    EXPECT_TRUE(contains(texts, "lets run"));
    EXPECT_TRUE(contains(texts, "tally test btns"));
    EXPECT_TRUE(contains(texts, "disk full"));
    EXPECT_TRUE(contains(texts, "==COMMAND== app/size/"));

    // A group that is switched off records nothing.
    words[ZavMessageLog::kBenchtoolGroup] = 0;
    qDebug() << "not kept";
    EXPECT_FALSE(contains(ringTexts(ZavMessageLog::kBenchtoolGroup), "not kept"));

    for (QtMsgType type : {QtDebugMsg, QtInfoMsg})
        EXPECT_FALSE(ZavMessageLog::goesToStandardError(type));
    for (QtMsgType type : {QtWarningMsg, QtCriticalMsg, QtFatalMsg})
        EXPECT_TRUE(ZavMessageLog::goesToStandardError(type));
    // The other tests of this program keep Qt's own handler; the ring goes.
    qInstallMessageHandler(nullptr);
    ZAVDebug::Close();
    const QString prefix = QStringLiteral("zavmsglog%1.").arg(QString::fromStdString(zavtest::ProcessTag()));
    for (const QString &name : QDir(QStringLiteral("/dev/shm")).entryList(QDir::Files))
        if (name.startsWith(prefix))
            shm_unlink(("/" + name).toLocal8Bit().constData());
    unsetenv("ZAV_SHM_PREFIX");
}
