// Bounded random input for the preference readers: random values of every
// kind under every catalogue key, and randomly damaged settings files, read
// by every getter and by a freshly built dialog. Nothing may crash and the
// table getters must stay within their tables.
#include "PreferencesTestApp.h"

#include "base/common/ZAVTimeBase.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/capture/preferences/PreferenceCatalogue.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <limits>
#include <random>

namespace {

// Picks one of nine kinds with equal chance. Some have the type a getter expects with an extreme
// value, others are of a type that does not convert to a number.
QVariant randomValue(std::mt19937& rng)
{
    std::uniform_int_distribution<int> kind(0, 8);
    // Runs from below zero to beyond 65535, so it leaves both the choice tables and the range of
    // port numbers.
    std::uniform_int_distribution<int> small(-20, 70000);
    switch (kind(rng)) {
    case 0: return small(rng);
    case 1: return std::numeric_limits<int>::min();
    case 2: return QString::number(small(rng));
    // Every ordered comparison with NaN is false, so a range check can miss it, depending on how
    // it is written.
    case 3: return std::numeric_limits<double>::quiet_NaN();
    case 4: return 1e300;
    case 5: {
        QString text;
        // Starts at 1 to leave out the null character, but includes control characters and letters
        // beyond Latin-1.
        std::uniform_int_distribution<int> len(0, 40), ch(1, 0x2FF);
        for (int i = len(rng); i > 0; --i)
            text.append(QChar(ch(rng)));
        return text;
    }
    case 6: return QStringList{QStringLiteral("a"), QStringLiteral("1/2")};
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end.
    case 7: return QByteArray("\x00\xff/:=\n[", 7);
    // Has the shape of a stored time base such as 30000/1001, but either number may be zero or
    // negative. The second lies between -120 and 69900.
    default: return QStringLiteral("%1/%2").arg(small(rng)).arg(small(rng) - 100);
    }
}

// Getters called without a check only have to return. Those that choose from a table, or report
// success, also have their results tested.
void readEverything()
{
    ZAVTimeBase tb;
    const int rate = UvoPreferences::deckTimebase(&tb);
    // Rows 0 to 5 carry ids 7 to 11. Both "Match Deck" and a row outside the table give 0.
    EXPECT_TRUE(rate == 0 || (rate >= 7 && rate <= 11));
    EXPECT_GE(UvoPreferences::deckTimecodeType(), 0);
    EXPECT_LE(UvoPreferences::deckTimecodeType(), 2);
    EXPECT_GE(UvoPreferences::deckTimecodeSource(), 0);
    EXPECT_LE(UvoPreferences::deckTimecodeSource(), 1);
    UvoPreferences::deckTimebaseIsDropFrame();
    UvoPreferences::deckPrerollSeconds();
    UvoPreferences::deckCaptureOffset();
    UvoPreferences::deckOutputOffset();
    UvoPreferences::holdDeviceInBackground();
    UvoPreferences::enableClosedCaptioning();
    UvoPreferences::loadClipIntoBinAfterCapture();
    UvoPreferences::loadClipIntoViewerAfterCapture();
    UvoPreferences::stopOnCaptureDroppedFrame();
    UvoPreferences::stopOnPlaybackDroppedFrame();
    UvoPreferences::viewerDrawDesktop();
    UvoPreferences::viewerDrawDesktopCC();
    UvoPreferences::viewerTimecodeSource();
    UvoPreferences::viewerCanvasRate();
    UvoPreferences::scriptingEnabled();
    UvoPreferences::scriptingPort();
    UvoPreferences::capturePath();
    UvoPreferences::importPath();
    int i = 0, x = 0, y = 0;
    int64_t s = 0, d = 0;
    // The override getters return whether a usable value is stored. Their outputs are examined
    // only when they say yes, and must then be in range: positive scale, duration and aspect
    // numbers, and an interlace choice from 0 to 3.
    if (UvoPreferences::playbackOverrideInterlace(&i)) {
        EXPECT_GE(i, 0);
        EXPECT_LE(i, 3);
    }
    if (UvoPreferences::playbackOverrideTimebase(&s, &d)) {
        EXPECT_GT(s, 0);
        EXPECT_GT(d, 0);
    }
    if (UvoPreferences::playbackOverrideAspect(&x, &y)) {
        EXPECT_GT(x, 0);
        EXPECT_GT(y, 0);
    }
    UvoPreferences::playbackOverrideBottomToTop(&i);
}

TEST(PreferencesFuzz, RandomStoredValues)
{
    prefstest::app();
    // A fixed seed makes a failing round repeatable with the same standard library.
    std::mt19937 rng(20261217);
    for (int round = 0; round < 60; ++round) {
        prefstest::fresh();
        {
            // The inner block destroys this object before the getters run, which writes out its
            // pending changes.
            QSettings settings;
            // About two keys in three get a value, so stored values and defaults are mixed in each
            // round.
            for (int r = 0; r < PreferenceCatalogue::rowCount(); ++r)
                if (rng() % 3 != 0)
                    settings.setValue(PreferenceCatalogue::settingsKey(PreferenceCatalogue::rows()[r].id),
                                      randomValue(rng));
        }
        readEverything();
        // Of the 60 rounds, 10 also build the dialog: 0, 6 and so on up to 54.
        if (round % 6 == 0) {
            // The dialog shows whatever it finds and stays usable.
            UvoPreferences* dialog = UvoPreferences::instance(nullptr);
            UvoPreferences::updateGuiFromPreference(1 + round % 3);
            // This dialog has no parent to delete it, and the next one must load new values.
            delete dialog;
        }
    }
}

TEST(PreferencesFuzz, DamagedSettingsFile)
{
    prefstest::fresh();
    // A valid file written once through QSettings...
    QCoreApplication::setApplicationName(QStringLiteral("fuzz-seed-%1").arg(getpid()));
    QString seedPath;
    {
        QSettings settings;
        settings.setValue("prefs/deck_timebase", 4);
        settings.setValue("prefs/deck_timecode_type", 2);
        settings.setValue("prefs/playback_override_timebase", "30000/1001");
        settings.setValue("prefs/playback_override_aspect", "16:9");
        settings.setValue("viewer/canvas_rate_mode", 2);
        settings.setValue("prefs/capture_path", "/srv/capture");
        // Forces the values onto disk, since the file is read back as raw bytes below.
        settings.sync();
        seedPath = settings.fileName();
    }
    QFile seed(seedPath);
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    const QByteArray original = seed.readAll();
    ASSERT_FALSE(original.isEmpty());
    // QSettings derives its file from the application name, so damaged files placed in this folder
    // are found once the name is switched.
    const QString folder = QFileInfo(seedPath).absolutePath();

    std::mt19937 rng(4040);
    for (int round = 0; round < 80; ++round) {
        QByteArray bytes = original;
        std::uniform_int_distribution<int> edits(1, 8);
        // A cut at position 0 leaves nothing, and without the empty test the next position would
        // be a remainder by zero.
        for (int e = edits(rng); e > 0 && !bytes.isEmpty(); --e) {
            const int at = int(rng() % unsigned(bytes.size()));
            // Overwrites a byte, cuts off the rest, inserts a random byte, or inserts characters
            // that have a meaning in the settings format.
            switch (rng() % 4) {
            case 0: bytes[at] = char(rng() & 0xff); break;
            case 1: bytes.truncate(at); break;
            case 2: bytes.insert(at, char(rng() & 0xff)); break;
            default: bytes.insert(at, "=[]\\%@"); break;
            }
        }
        // ...damaged into a file of a settings scope never opened before,
        // so the getters parse it afresh.
        const QString name = QStringLiteral("fuzz-%1-%2").arg(getpid()).arg(round);
        QFile file(folder + QLatin1Char('/') + name + QStringLiteral(".conf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // Closing flushes the buffered bytes, so the getters read the complete damaged file.
        file.close();
        QCoreApplication::setApplicationName(name);
        // Comes after the new name is set and before reading, so that the getters do not answer
        // from the previous round's file.
        UvoPreferences::dropCaches();
        readEverything();
    }
}

}  // namespace
