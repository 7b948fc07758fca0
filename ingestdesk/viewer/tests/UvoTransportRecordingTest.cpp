// The transport's recording and logging against a viewer state that notes
// what is set and written: the default file name, asking before an existing
// file is written over, the deck flag of each kind of record, the time-code
// start, the one-line edit lists of a deck capture and an edit to tape, the
// engine callbacks (and the return to edit-to-tape mode on the GUI thread),
// the logged-clip description with its safe name, and a record refused on a
// full file system.
#include "TransportSpyState.h"
#include "TransportTestSupport.h"
#include "ViewerTestApp.h"

#include "ingestdesk/bin/UvoBrowser.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/bin/UvoBrowserModel.h"
#include "ingestdesk/engines/EngineDataStavel.h"
#include "ingestdesk/engines/UvoEditInfoMeta.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "media/core/data/RynDataDevice.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

using TransportTest::BoxAnswer;
using TransportTest::setCaptureSetting;

namespace {

// Runs a UvoTransport against a TransportSpyState, which takes the place of engine and deck and
// keeps the commands, edit-list texts and edit keys it is given. A test stores its capture
// settings, puts the state in a mode (0 for capture, 2 for edit to tape), calls a slot and
// compares what was noted, the signals sent and the flags of UvoDataSingleton. Those flags and the
// stored settings outlive a fixture, so SetUp and TearDown put the flags back and SetUp points the
// capture path at a fresh temporary folder. The last test starts this program again as a child to
// get a full file system.
class UvoTransportRecordingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ViewerTest::ensureApp();
        // A capture flag left on by an earlier test would make crashRecord ask for a stop instead
        // of starting.
        UvoDataSingleton::setCapturing(false);
        UvoDataSingleton::setDeckCaptureActive(false);
        ASSERT_TRUE(folder.isValid());
        // The settings are shared by the tests, and some of them store a missing or empty path
        // here, so the path is written anew for each test.
        QSettings().setValue(QStringLiteral("prefs/capture_path"), folder.path());
        state = std::make_unique<TransportSpyState>();
        state->setMode(0);
        // The transport gets a bare pointer to the state, so the state is made first, and TearDown
        // destroys the transport before it.
        transport = std::make_unique<UvoTransport>(nullptr, state.get());
    }
    void TearDown() override
    {
        UvoDataSingleton::setCapturing(false);
        UvoDataSingleton::setDeckCaptureActive(false);
        transport.reset();
        state.reset();
    }
    // Reads one key of the engine data through a fresh query. The tests look at key 3, the deck
    // flag: 0 after a crash record, 1 after a deck capture.
    int64_t engineKey(int key)
    {
        EngineDataStavel data;
        state->Query(&data);
        return data.Get64(key);
    }
    QString file(const QString &name) { return QDir(folder.path()).absoluteFilePath(name); }
    // One byte is enough, since only the file's existence matters. A failed assertion leaves this
    // helper but not the test that called it.
    void touch(const QString &path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    // Each test gets its own fixture and so its own empty folder, which is deleted with its files
    // when the fixture is destroyed.
    QTemporaryDir folder;
    std::unique_ptr<TransportSpyState> state;
    std::unique_ptr<UvoTransport> transport;
};

} // namespace

TEST_F(UvoTransportRecordingTest, BlankNameRecordsToUntitledInTheCaptureFolder)
{
    setCaptureSetting("full_clip_name", QStringLiteral("   "));
    // The spy is connected before the call because the signal is sent while crashRecord runs. No
    // event loop turns here, so the count can be read straight afterwards.
    QSignalSpy started(transport.get(), &UvoTransport::captureStarted);
    transport->crashRecord();
    EXPECT_EQ(state->currentClipPath(), file(QStringLiteral("untitled.mov")));
    EXPECT_EQ(started.size(), 1);
    EXPECT_TRUE(UvoDataSingleton::isCapturing());
    EXPECT_EQ(engineKey(3), 0);
    // The test must stop here when nothing was written, because back() on an empty vector is
    // undefined.
    ASSERT_FALSE(state->written.empty());
    EXPECT_EQ(state->written.back().command, 13);
    EXPECT_EQ(state->written.back().key2, -1);   // offline deck: the input's own time code

    // A second press asks the viewer to stop instead.
    QSignalSpy stop(transport.get(), &UvoTransport::requestStop);
    // No engine calls back to end the first capture, so the capturing flag is still on and this
    // press takes the stop path.
    transport->crashRecord();
    ASSERT_EQ(stop.size(), 1);
    EXPECT_EQ(stop[0][0].toString(), QStringLiteral("Already capturing"));
    EXPECT_EQ(started.size(), 1);
}

TEST_F(UvoTransportRecordingTest, ExistingTargetIsWrittenOverOnlyWhenTheUserSaysSo)
{
    setCaptureSetting("full_clip_name", QStringLiteral("take.mov"));
    touch(file(QStringLiteral("take.mov")));
    state->setMode(0);
    // Looping starts switched on (-1), so that the 0 found after the cancelled question proves
    // that crashRecord changed it.
    state->loopKey = -1;
    QSignalSpy started(transport.get(), &UvoTransport::captureStarted);
    {
        // The box opens and is answered inside crashRecord, so its answer has to be in place
        // before the call. The block ends this helper before the next one, with another button, is
        // made.
        BoxAnswer cancel(QStringLiteral("Cancel"));
        transport->crashRecord();
        EXPECT_EQ(cancel.seen, 1);
        EXPECT_EQ(cancel.title, QStringLiteral("File Already Exists"));
        EXPECT_EQ(cancel.text, QStringLiteral("A following file already exists.\n\n%1\n").arg(file("take.mov")));
        EXPECT_EQ(cancel.informative, QStringLiteral("Do you wish to overwrite this file?"));
    }
    EXPECT_EQ(started.size(), 0);
    // The clip path is set only once the user agrees. A cancel leaves the path, the capturing flag
    // and the file on disk as they were, and so the second press brings up the same question.
    EXPECT_TRUE(state->currentClipPath().isEmpty());
    EXPECT_FALSE(UvoDataSingleton::isCapturing());
    EXPECT_EQ(state->loopKey, 0);   // looping goes off before the question
    {
        BoxAnswer overwrite(QStringLiteral("Overwrite"));
        transport->crashRecord();
        EXPECT_EQ(overwrite.seen, 1);
    }
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(state->currentClipPath(), file(QStringLiteral("take.mov")));
}

TEST_F(UvoTransportRecordingTest, MissingCaptureFolderStartsNothing)
{
    // The subfolder is never created, so the path is set but does not exist, which is a different
    // case from an empty path.
    QSettings().setValue(QStringLiteral("prefs/capture_path"), folder.path() + QStringLiteral("/gone"));
    setCaptureSetting("full_clip_name", QStringLiteral("a.mov"));
    QSignalSpy started(transport.get(), &UvoTransport::captureStarted);
    // This one helper stays for both presses: its count is still 1 at the end, which shows that
    // the press outside capture mode opened no box either.
    BoxAnswer ok(QStringLiteral("OK"));
    transport->crashRecord();
    EXPECT_EQ(ok.seen, 1);
    EXPECT_EQ(ok.title, QStringLiteral("Capture error"));
    EXPECT_EQ(ok.text,
              QStringLiteral("The output path does not exist please check the capture settings and try again."));
    EXPECT_EQ(started.size(), 0);
    // Outside capture mode record does nothing at all.
    state->setMode(1);
    // Cleared after the change of mode, so that only what the press writes is counted.
    state->written.clear();
    transport->crashRecord();
    EXPECT_EQ(ok.seen, 1);
    EXPECT_TRUE(state->written.empty());
}

TEST_F(UvoTransportRecordingTest, TimeCodeStartFollowsTheDeck)
{
    setCaptureSetting("full_clip_name", QStringLiteral("tc.mov"));
    // The start goes out in key2 of command 13. It is the deck offset only when the deck is online
    // and the offset is known: 5400 online gives 5400, while 5400 offline and an online deck with
    // offset -1 both give -1.
    const struct {
        bool online;
        int64_t offset, start;
    } rows[] = {{true, 5400, 5400}, {false, 5400, -1}, {true, -1, -1}};
    for (const auto &row : rows) {
        // The row before left the transport capturing; without this reset the next press would
        // only ask for a stop and write no command 13.
        UvoDataSingleton::setCapturing(false);
        // A file of this name would bring up the overwrite question, which nothing in this test
        // answers.
        QFile::remove(file(QStringLiteral("tc.mov")));
        state->vtrOnline = row.online ? 1 : 0;
        transport->setDeckOffset(row.offset);
        state->written.clear();
        transport->crashRecord();
        ASSERT_FALSE(state->written.empty());
        EXPECT_EQ(state->written.back().command, 13);
        EXPECT_EQ(state->written.back().key2, row.start) << row.online << " " << row.offset;
    }
}

TEST_F(UvoTransportRecordingTest, DeckCaptureSendsOneLineFromTheDashboardTexts)
{
    setCaptureSetting("full_clip_name", QStringLiteral("reel.mov"));
    state->answerDeckSetting = true;
    state->deckRate = ZAVTimeBase(30000, 1001);
    state->deckDropFlag = 0;
    // The duration counts both end frames. From 01:00:00:00 to 01:00:10:00 is 300 frames at 30 to
    // the counted second, plus one is 301, or 00:00:10:01; from frame 0 to frame 9 is 10 frames.
    // The second row also uses dots as separators, which the edit list must hold as colons.
    const struct {
        const char *in, *out;
        const char *duration;
    } rows[] = {{"01:00:00:00", "01:00:10:00", "00:00:10:01"}, {"01:00:00.00", "01:00:00.09", "00:00:00:10"}};
    for (const auto &row : rows) {
        UvoDataSingleton::setCapturing(false);
        UvoDataSingleton::setDeckCaptureActive(false);
        QFile::remove(file(QStringLiteral("reel.mov")));
        // With a length of 15, qstrncpy copies at most 14 characters and always ends the text with
        // a zero; a time code needs 11.
        qstrncpy(state->timecodeTexts[0], row.in, 15);
        qstrncpy(state->timecodeTexts[1], row.out, 15);
        state->written.clear();
        QMetaObject::invokeMethod(transport.get(), "controlRecord");
        EXPECT_EQ(engineKey(3), 1);
        EXPECT_EQ(state->edlTexts[14], QByteArray(row.in).replace('.', ':').toStdString());
        EXPECT_EQ(state->edlTexts[15], QByteArray(row.out).replace('.', ':').toStdString());
        EXPECT_EQ(state->edlTexts[12], row.duration);
        EXPECT_EQ(state->edlTexts[4], "reel.mov");
        EXPECT_EQ(state->edlTracks, 1 + 256);   // video and 16 audio channels
        EXPECT_EQ(state->editKeys[3], 4);
        EXPECT_EQ(state->editKeys[1], 3);
        EXPECT_EQ(state->editKeys[5], ZAVTimeBase(30000, 1001).GetFrameRateId());
        // The target travels in pieces: the folder here, the file name in text 4 and the extension
        // on its own.
        EXPECT_EQ(state->editClip, QDir(folder.path()).absolutePath().toStdString());
        EXPECT_EQ(state->editExtension, "mov");
        EXPECT_TRUE(UvoDataSingleton::isDeckCaptureActive());
        ASSERT_FALSE(state->written.empty());
        EXPECT_EQ(state->written.back().command, 32);
        // Key 12 carries the transport's address as an integer. It is the refcon that the engine
        // callbacks compare to find their transport, as CallbacksAnswerAndReport shows.
        EXPECT_EQ(state->written.back().key12, int64_t(quintptr(transport.get())));
        EXPECT_NE(state->written.back().key11, 0);
    }
}

TEST_F(UvoTransportRecordingTest, EditToTapeLaysTheMarkedRangeAtTheDashboardIn)
{
    state->setMode(2);
    state->deckOn = 1;
    state->answerDeckSetting = true;
    state->deckRate = ZAVTimeBase(30, 1);
    // Counts the requests for edit info. It is 1 after the second press, which shows that the
    // press without a clip stopped before asking.
    int asked = 0;
    // The viewer fills the info synchronously.
    QObject::connect(transport.get(), &UvoTransport::getEditInfo, transport.get(), [&asked](UvoEditInfo &i) {
        ++asked;
        // The transport puts the clip's path into the info before it sends the signal, so the
        // receiver knows which clip is meant.
        EXPECT_EQ(i.path(), "/clips/print.mov");
        // Marks 100 to 399 are 300 frames. The edit list counts them from zero, 00:00:00:00 to
        // 00:00:09:29, with a duration of 00:00:10:00. On tape the out is the in point plus 299
        // frames, 01:00:09:29.
        i.setMarkIn(100);
        i.setMarkOut(399);
        i.setMediaOut(899);
    });
    // Without a clip: a message and nothing else.
    {
        BoxAnswer ok(QStringLiteral("OK"));
        QMetaObject::invokeMethod(transport.get(), "controlRecord");
        EXPECT_EQ(ok.seen, 1);
        EXPECT_EQ(ok.text, QStringLiteral("To perform an Edit-To-Tape you must double-click a clip in the Bin to "
                                          "select it for output."));
    }
    EXPECT_TRUE(state->written.empty());
    state->modeSlot(2).path = QStringLiteral("/clips/print.mov");
    state->modeSlot(2).timeBase = ZAVTimeBase(30, 1);
    qstrncpy(state->timecodeTexts[0], "01:00:00:00", 15);
    QMetaObject::invokeMethod(transport.get(), "controlRecord");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(state->edlTexts[10], "00:00:00:00");
    EXPECT_EQ(state->edlTexts[11], "00:00:09:29");
    EXPECT_EQ(state->edlTexts[12], "00:00:10:00");
    EXPECT_EQ(state->edlTexts[14], "01:00:00:00");
    EXPECT_EQ(state->edlTexts[15], "01:00:09:29");   // 299 frames on
    // 131071 is 2 to the 17th less 1: bit 0 for video and bits 1 to 16 for the sixteen audio
    // channels, all of them armed.
    EXPECT_EQ(state->edlTracks, 131071);
    EXPECT_EQ(state->editKeys[3], 2);
    EXPECT_EQ(state->editClip, "/clips/print.mov");
    EXPECT_EQ(state->editToTapeRunning, 1);
    ASSERT_GE(state->written.size(), 2u);
    // The clip is first cued to its mark in, frame 100, and the edit command follows as the last
    // one written.
    EXPECT_EQ(state->written.front().command, 26);
    EXPECT_EQ(state->written.front().key2, 100);
    EXPECT_EQ(state->written.back().command, 32);
    // A second press while it runs does nothing.
    state->written.clear();
    QMetaObject::invokeMethod(transport.get(), "controlRecord");
    EXPECT_TRUE(state->written.empty());
    // The operation type chooses the control type; arms choose the tracks.
    state->editToTapeRunning = 0;
    // Operation 1 gives control type 3, where the first edit, with the operation left alone, gave
    // 2.
    state->editToTapeOperation = 1;
    state->editToTapeVideoArm = 0;
    for (int n = 0; n < 16; ++n)
        state->editToTapeAudioArms[n] = n == 0 || n == 15;
    QMetaObject::invokeMethod(transport.get(), "controlRecord");
    EXPECT_EQ(state->editKeys[3], 3);
    // Channel n has bit n + 1, so channel 0 adds 2 and channel 15 adds 65536. The video bit is
    // missing because its arm is off.
    EXPECT_EQ(state->edlTracks, 2 + 65536);
}

TEST_F(UvoTransportRecordingTest, CallbacksAnswerAndReport)
{
    const int64_t me = int64_t(quintptr(transport.get()));
    QSignalSpy stopped(transport.get(), &UvoTransport::captureStopped);
    // A refcon that is not this transport's address, be it 0 or 8 bytes off, is answered with -1
    // and sends nothing, even for message 0. With the right refcon, message 0 reports the stop,
    // messages 1, 3 and 4 are accepted silently, and message 2 is answered with -1.
    const struct {
        int64_t msg, refcon, answer;
        int stops;
    } rows[] = {{2, me, -1, 0}, {1, me, 0, 0}, {0, me, 0, 1}, {1, 0, -1, 0}, {0, 0, -1, 0}, {0, me + 8, -1, 0},
                {3, me, 0, 0}, {4, me, 0, 0}};
    for (const auto &row : rows) {
        stopped.clear();
        EXPECT_EQ(UvoTransportTestAccess::captureStatic(row.msg, row.refcon), row.answer) << row.msg;
        EXPECT_EQ(stopped.size(), row.stops) << row.msg;
    }
    // The edit callback also returns the viewer state to edit-to-tape mode,
    // on the GUI thread once the call from the engine's thread is over.
    state->setMode(0);
    stopped.clear();
    // Starts at a value that no row above expects, so a callback that did not run would show.
    int64_t answer = -2;
    std::thread engineThread([&] { answer = UvoTransportTestAccess::editStatic(0, me); });
    // The join makes the answer and the spy's count, both written on the other thread, ready to be
    // read here.
    engineThread.join();
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(stopped.size(), 1);
    // The callback only posts the change of mode. The state is still in mode 0 until this thread
    // handles its events.
    EXPECT_EQ(state->mode(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(state->mode(), 2);
    EXPECT_EQ(UvoTransportTestAccess::editStatic(2, me), -1);
}

TEST_F(UvoTransportRecordingTest, LoggedClipDescriptions)
{
    setCaptureSetting("full_clip_name", QStringLiteral("A001.mov"));
    setCaptureSetting("reel_name", QStringLiteral("A"));
    state->modeSlot(0).timeBase = ZAVTimeBase(30000, 1001);
    // Marks 0 to 299 include both ends, which is 300 frames: the last one is 00:00:09:29 and the
    // duration 00:00:10:00, counted at 30 frames to the second though the rate shown is 29.97.
    state->modeSlot(0).markIn = 0;
    state->modeSlot(0).markOut = 299;
    QSignalSpy logged(transport.get(), &UvoTransport::newLoggedClip);
    // A code of four spaces stands for no video: the clip is logged as audio, without a size and
    // with an empty video code. The other value holds the characters 2vuy, one to a byte, which is
    // how the map shows it.
    const struct {
        uint32_t video;
        const char *tracks, *genre;
        bool size;
    } rows[] = {{0x20202020, "16A", "Audio", false}, {0x32767579, "1V, 16A", "Audio-Video", true}};
    for (const auto &row : rows) {
        setCaptureSetting("video_format_fcc", qlonglong(row.video));
        QMetaObject::invokeMethod(transport.get(), "logClip");
        ASSERT_EQ(logged.size(), 1);
        // Taking the entry out empties the spy, so the next row again expects exactly one.
        const QVariantMap map = logged.takeFirst()[0].toMap();
        EXPECT_EQ(map.value("tracks").toString(), QLatin1String(row.tracks));
        EXPECT_EQ(map.value("genre").toString(), QLatin1String(row.genre));
        EXPECT_EQ(map.contains("size"), row.size);
        EXPECT_EQ(map.value("id").toString().size(), 38);
        EXPECT_EQ(map.value("name").toString(), QStringLiteral("A001.mov"));
        EXPECT_EQ(map.value("tape").toString(), QStringLiteral("A"));
        EXPECT_EQ(map.value("rate").toString(), QStringLiteral("29.97"));
        EXPECT_EQ(map.value("media_in").toString(), QStringLiteral("00:00:00:00"));
        EXPECT_EQ(map.value("media_out").toString(), QStringLiteral("00:00:09:29"));
        EXPECT_EQ(map.value("mark_duration").toString(), QStringLiteral("00:00:10:00"));
        EXPECT_EQ(map.value("audio_fourcc").toString(), QStringLiteral("'in24'"));
        EXPECT_TRUE(map.value("audio_format_name").toString().endsWith(QLatin1String(", 48kHz")));
        EXPECT_EQ(map.value("online").toString(), QStringLiteral("No"));
        EXPECT_EQ(map.value("video_fourcc").toString(), row.size ? QStringLiteral("'2vuy'") : QString());
    }
}

TEST_F(UvoTransportRecordingTest, LoggedClipNameIsSafeForAFileName)
{
    // Slashes and backslashes become underscores, a pair of dots shrinks to one and control
    // characters are dropped. A name of nothing but dots falls back to untitled. A long name is
    // cut to 200 characters with its extension kept: 196 letters and .mov.
    const struct {
        // The second name is written as two literals because a hex escape takes in all the hex
        // digits after it, and would swallow the c.
        QString given, logged;
    } rows[] = {
        {QStringLiteral("../../etc/passwd"), QStringLiteral("._._etc_passwd")},
        {QStringLiteral("a\\b\x01\x1f" "c.mov"), QStringLiteral("a_bc.mov")},
        {QStringLiteral(".."), QStringLiteral("untitled")},
        {QString(300, QLatin1Char('n')) + QStringLiteral(".mov"), QString(196, QLatin1Char('n')) + ".mov"},
    };
    QSignalSpy logged(transport.get(), &UvoTransport::newLoggedClip);
    for (const auto &row : rows) {
        setCaptureSetting("full_clip_name", row.given);
        QVariantMap map;
        // Called directly rather than through logClip, so neither the question about existing
        // files nor the signal plays a part.
        transport->fillLoggedClipInfo(map);
        const QString name = map.value("name").toString();
        EXPECT_EQ(name, row.logged) << row.given.toStdString();
        EXPECT_FALSE(name.contains('/'));
        // The path is built from the changed name and not from the given one, so the first row
        // stays inside the capture folder.
        EXPECT_EQ(map.value("file_path").toString(), QDir(folder.path()).filePath(name));
    }
}

TEST_F(UvoTransportRecordingTest, LoggingAsksBeforeAnExistingFile)
{
    setCaptureSetting("full_clip_name", QStringLiteral("there.mov"));
    touch(file(QStringLiteral("there.mov")));
    QSignalSpy logged(transport.get(), &UvoTransport::newLoggedClip);
    {
        BoxAnswer cancel(QStringLiteral("Cancel"));
        QMetaObject::invokeMethod(transport.get(), "logClip");
        EXPECT_EQ(cancel.title, QStringLiteral("file already exists"));
    }
    EXPECT_EQ(logged.size(), 0);
    {
        // Here the button that goes on is OK, while crashRecord's question needs Overwrite.
        BoxAnswer ok(QStringLiteral("OK"));
        QMetaObject::invokeMethod(transport.get(), "logClip");
        EXPECT_EQ(ok.seen, 1);
    }
    EXPECT_EQ(logged.size(), 1);
    // No capture folder: nothing, silently.
    QSettings().setValue(QStringLiteral("prefs/capture_path"), QString());
    QMetaObject::invokeMethod(transport.get(), "logClip");
    EXPECT_EQ(logged.size(), 1);
}

TEST_F(UvoTransportRecordingTest, LoggedClipFillsTheBin)
{
    setCaptureSetting("full_clip_name", QStringLiteral("B007.mov"));
    setCaptureSetting("reel_name", QStringLiteral("B"));
    UvoBrowser bin;
    bin.model()->setProbeNewItems(false);
    // Sender and receiver live in one thread, so the bin has its row by the time logClip returns.
    QObject::connect(transport.get(), &UvoTransport::newLoggedClip, &bin, &UvoBrowser::handleLoggedClip);
    QMetaObject::invokeMethod(transport.get(), "logClip");
    const QString path = file(QStringLiteral("B007.mov"));
    const QModelIndex row = bin.model()->findIndex(bin.model()->rootItem(), 0, path);
    ASSERT_TRUE(row.isValid()) << path.toStdString();
    EXPECT_EQ(bin.model()->rowCount(), 1);
}

// A capture folder on a full file system: a tmpfs of 16 KiB mounted over the
// folder in a mount namespace of the test's own (unprivileged where the
// system gives users one; the test runs itself there as a child). The record
// is refused with why, starts nothing and makes no file. Before, the capture
// started, wrote what little fitted and failed a moment later.
TEST_F(UvoTransportRecordingTest, RecordIntoAFullFileSystemIsRefusedWithWhy)
{
    // The variable tells the two runs apart. It is unset in the normal run, which prepares the
    // child, and in the child it holds the folder that the small file system is mounted on.
    static const char kChild[] = "ZAV_TRANSPORT_FULL_DISK_CHILD";
    const QString full = qEnvironmentVariable(kChild);
    if (full.isEmpty()) {
        if (std::system("unshare -Urm true >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "no mount namespace for this user (unshare -Urm): a full file system cannot be made here";
        char self[4096] = {};
        // readlink does not end the text with a zero. The zeroed array, and the one byte held back
        // from its size, do that.
        ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
        const std::string dir = folder.path().toStdString() + "/full";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir)));
        // In the inner script $0 is this program and $1 the folder. The mount is seen only inside
        // the child's namespace, so the folder here stays an ordinary empty one. exec puts the
        // test in the shell's place, so its exit status reaches pclose. The filter has to match
        // this test's name.
        const std::string command =
            std::string("env ") + kChild + "='" + dir + "' unshare -Urm sh -c 'mount -t tmpfs -o size=16k zavfull \"$1\" "
            "&& exec \"$0\" --gtest_filter=UvoTransportRecordingTest.RecordIntoAFullFileSystemIsRefusedWithWhy' '" +
            self + "' '" + dir + "' 2>&1";
        FILE *pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buffer[4096];
        // The output is read to its end before pclose, as a child writing to a full pipe would
        // wait for ever.
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        EXPECT_EQ(pclose(pipe), 0) << out;
        // The exit status alone is not enough: a run whose filter matches no test, or whose test
        // is skipped, also ends with 0.
        EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
        return;
    }
    // From here on only the child runs. Its own SetUp chose a temporary folder, which the mounted
    // one now replaces.
    QSettings().setValue(QStringLiteral("prefs/capture_path"), full);
    UvoPreferences::dropCaches();
    setCaptureSetting("full_clip_name", QStringLiteral("full.mov"));
    // The device's format sizes a second of the capture: 1080i29.97.
    struct FormatState : TransportSpyState {
        // Answers only the query for the device, with a format, and hands all others to the spy.
        // Without a format there would be no frame size to reckon a second of capture from.
        int Query(RynData *data) override
        {
            if (data && data->IsName("RynDataDevice")) {
                data->SetType64(RynDataDevice::kVideoFormat, 17);
                return 0;
            }
            return TransportSpyState::Query(data);
        }
    };
    FormatState formatState;
    formatState.setMode(0);
    // A transport of its own, because the fixture's is tied to the plain spy state.
    UvoTransport recorder(nullptr, &formatState);
    QSignalSpy started(&recorder, &UvoTransport::captureStarted);
    {
        BoxAnswer ok(QStringLiteral("OK"));
        recorder.crashRecord();
        EXPECT_EQ(ok.seen, 1);
        EXPECT_EQ(ok.title, QStringLiteral("Capture error"));
        EXPECT_TRUE(ok.text.contains(QStringLiteral("less than one second of the capture"))) << ok.text.toStdString();
        EXPECT_TRUE(ok.text.contains(full)) << ok.text.toStdString();
    }
    EXPECT_EQ(started.size(), 0);
    EXPECT_FALSE(UvoDataSingleton::isCapturing());
    // Other commands may have been written before the refusal, but the last must not be 13, the
    // one that starts a crash record.
    EXPECT_TRUE(formatState.written.empty() || formatState.written.back().command != 13);
    // Not even an empty file may be left behind by the refused record.
    EXPECT_EQ(QDir(full).entryList(QDir::Files), QStringList());
}
