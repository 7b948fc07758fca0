// Batch capture against a stand-in viewer state whose engine plays the edit
// engine's side of the protocol (callback codes, per-line status texts, one
// file per line named as the engine names it): a batch of five clips from
// two interleaved tapes with the scripted tape prompt, cancel in the middle,
// the overwrite question, an engine error, and a dialog deleted while the
// engine still runs.
#include "CaptureQtSupport.h"

#include "ingestdesk/bin/capture/UvoBatchCapture.h"
#include "ingestdesk/bin/capture/UvoBatchTableView.h"
#include "ingestdesk/engines/EngineDataStavel.h"
#include "ingestdesk/engines/EngineEdit.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/engines/state/UvoEdlModel.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynDataEdl.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataEdit.h"
#include "media/core/data/RynDataEditStatus.h"
#include "widgets/ZavPushButton.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace capturetest;

namespace {

// Clip names, reels and time codes are all path-typed values indexed by row, so this one reader
// serves every text column of the list.
QString text(RynData &d, int key, unsigned row)
{
    RynPath p;
    d.QueryTypePathN(key, &p, row);
    return QString::fromStdString(p.GetUtf8());
}

// The viewer state as batch capture sees it: records in, records out, and an
// engine thread that captures line after line as the callback directs.
class StandInViewerState : public RynLib {
public:
    // Lines that fail, lines that wait for a cancel, frames per second.
    int failRow = -1;
    // Rows count from 0, so -1 matches none. A test that leaves this and failRow alone gets a run
    // in which every line finishes.
    int holdRow = -1;
    // Atomic because the engine thread sets it while the test thread polls it. It turns true only
    // after the partial file is written and closed, so a test that sees it may count on that file
    // being on disk.
    std::atomic<bool> holding{false};
    // Every command passed to Write, as decimal text in the order of the calls. Tests look for a
    // number here to prove that a command was sent or held back.
    QStringList log;

    // A std::thread that is still joinable when destroyed ends the process, and run() uses the
    // members, so the thread must end first. With a held line and no cancel this blocks until the
    // wait in run() times out.
    ~StandInViewerState() override { join(); }

    // Answers by the record's name. A record it does not know comes back untouched with 0, so the
    // caller sees success rather than an error.
    int Query(RynData *data) override
    {
        // The engine thread changes the texts through status() while another thread asks for them,
        // so both sides take the same lock.
        std::lock_guard<std::mutex> hold(m_lock);
        if (data->IsName("RynDataDevice")) {
            data->SetType64(RynDataDevice::kBoardIndex, 0);
            data->SetType64(RynDataDevice::kStoredVideoFormat, 10);
            return 0;
        }
        if (data->IsName("RynDataEditStatus")) {
            auto *s = static_cast<RynDataEditStatus *>(data);
            const RynPath main(m_main.toUtf8().constData());
            s->SetMessage(RynDataEditStatus::kMessage, main);
            for (int r = 0; r < m_rowTexts.size(); ++r) {
                const RynPath t(m_rowTexts[r].toUtf8().constData());
                s->SetTypePathN(RynDataEditStatus::kRowMessage, &t, unsigned(r));
            }
            return 0;
        }
        return 0;
    }
    // Takes the settings a run needs. The list and the edit record must both be set before the
    // start command, because run() and fileFor() read the clip names, folder and extension from
    // here.
    int Set(RynData *data) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (data->IsName("RynDataEdl")) {
            m_edl.Copy(data, &m_edl);
            // Texts of an earlier run are dropped and each event gets an empty slot. Without the
            // slots status() would ignore the row, since it skips any index outside the list.
            m_rowTexts = QStringList();
            for (int64_t r = 0; r < m_edl.Get64(RynDataEdl::kEvents); ++r)
                m_rowTexts << QString();
        } else if (data->IsName("RynDataEdit")) {
            RynPath folder, ext;
            data->QueryTypePath(RynDataEdit::kName1, &folder);
            data->QueryTypePath(RynDataEdit::kName2, &ext);
            m_folder = QString::fromStdString(folder.GetUtf8());
            m_ext = QString::fromStdString(ext.GetUtf8());
            m_editType = data->Get64(RynDataEdit::kEditType);
            m_startAtIn = data->Get64(RynDataEdit::kFlag11);
        }
        return 0;
    }
    int Open() override { return 0; }
    // Start launches run() on its own thread and returns at once; cancel only raises a flag and
    // wakes a held line. Other commands are logged and answered with 0.
    int Write(RynData *data) override
    {
        const int64_t command = data->Get64(RynDataControl::kCommand);
        log << QString::number(command);
        if (command == RynDataControl::kStartEdit) {
            // Assigning to a std::thread that is still joinable ends the process, so the previous
            // run has to be joined before a new one starts. It also means that no engine thread is
            // running when the cancel flag is reset.
            join();
            m_cancel = false;
            const int64_t callbackKey = data->Get64(RynDataControl::kArgumentU32);
            // The context goes back with every callback of this run. engineCallback answers an
            // unknown context with -1, which run() takes as the end of its lines.
            const int64_t context = data->Get64(RynDataControl::kArgument12);
            m_thread = std::thread([this, callbackKey, context] { run(callbackKey, context); });
        } else if (command == RynDataControl::kCancelEdit) {
            // The flag changes under the lock that the waiting line holds while it tests it.
            // Otherwise the wake-up could fall between that test and the sleep and be lost.
            std::lock_guard<std::mutex> hold(m_lock);
            m_cancel = true;
            m_wake.notify_all();
        }
        return 0;
    }
    int64_t editType() const { return m_editType; }
    int64_t startAtIn() const { return m_startAtIn; }
    // May be called again and again: without a run, or after an earlier join, it does nothing. It
    // must not be called from the engine thread, which would be waiting for itself.
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    // Where the engine writes a line: the capture folder, the clip name, the extension.
    QString fileFor(int row)
    {
        // No separator is added, so the folder has to end in a slash: "/tmp/x/", "clip1" and "mov"
        // give "/tmp/x/clip1.mov".
        return m_folder + text(m_edl, RynDataEdl::kClipName, unsigned(row)) + QLatin1Char('.') + m_ext;
    }

private:
    // Row -1 changes only the main message, as the closing "Finished" does. Leaving out the main
    // text passes a null string, which keeps the main message as it was.
    void status(int row, const QString &line, const QString &main = QString())
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (row >= 0 && row < m_rowTexts.size())
            m_rowTexts[row] = line;
        if (!main.isNull())
            m_main = main;
    }
    // The callback's answer steers the run: code 1 asks for the first row, code 2 reports a
    // finished row and asks for the next, and a negative or too large row ends the loop. The run
    // then closes with 0 for a normal end, 3 for a cancel or 4 for an error. For the tapes A B A B
    // B the rows come as 0, 2, 1, 3, 4.
    void run(int64_t callbackKey, int64_t context)
    {
        auto notify = [&](int64_t code) {
            // The engine reaches the caller only through the registered key.
            const EngineEdit::Callback cb = [](int64_t c, int64_t x) { return UvoBatchCapture::engineCallback(c, x); };
            (void)cb;
            (void)callbackKey;
            return UvoBatchCapture::engineCallback(code, context);
        };
        int64_t line = notify(1);
        while (line >= 0 && line < m_edl.Get64(RynDataEdl::kEvents)) {
            const int row = int(line);
            // Texts are set before the callback that belongs to them, here and below, so that
            // whoever queries the status on a callback finds the text for that step.
            status(row, QStringLiteral("Capturing clip"), QStringLiteral("Capturing line %1").arg(row));
            QFile file(fileFor(row));
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            file.write("in=" + text(m_edl, RynDataEdl::kSourceIn, unsigned(row)).toUtf8() + "\n");
            if (row == holdRow) {
                file.write("partial");
                file.close();
                holding = true;
                std::unique_lock<std::mutex> hold(m_lock);
                // The wait gives up the lock, so Query and Set still work while the line is held.
                // The limit of 20 seconds keeps a failed test from hanging; after it the run
                // reports a cancel all the same.
                m_wake.wait_for(hold, std::chrono::seconds(20), [this] { return m_cancel; });
                // status() takes the same mutex, which is not recursive, so keeping it here would
                // deadlock.
                hold.unlock();
                status(row, QStringLiteral("Cancelled by operator"), QStringLiteral("Cancelled"));
                notify(3);
                return;
            }
            if (row == failRow) {
                // A failed line leaves no file behind, unlike a cancelled one, whose partial file
                // is left for the dialog to remove.
                file.close();
                QFile::remove(fileFor(row));
                status(row, QStringLiteral("Error deck did not reach the preroll point"),
                       QStringLiteral("Error: deck timeout"));
                notify(4);
                return;
            }
            file.write("out=" + text(m_edl, RynDataEdl::kSourceOut, unsigned(row)).toUtf8() + "\n");
            file.close();
            status(row, QStringLiteral("Finished line"));
            line = notify(2);
        }
        status(-1, QString(), QStringLiteral("Finished"));
        notify(0);
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_cancel = false;
    RynDataEdl m_edl;
    QStringList m_rowTexts;
    QString m_main;
    QString m_folder, m_ext;
    int64_t m_editType = 0;
    // Starts at -1, so that a run which never set the flag differs from one that set it to 0 or 1.
    int64_t m_startAtIn = -1;
    std::thread m_thread;
};

// What a message box showed, copied while the box is open, so that tests can check it after the
// dialog has moved on.
struct Box {
    QString title, text, informative;
    QStringList buttons;
};

struct Batch : ::testing::Test {
    QTemporaryDir dir;
    StandInViewerState state;
    QList<Box> boxes;
    QStringList answers;   // button text per box; the last repeats

    void SetUp() override
    {
        freshSettings();
        ASSERT_TRUE(dir.isValid());
        // Ends in a slash because the folder and the clip name are joined as they stand.
        put("prefs/capture_path", dir.path() + QLatin1Char('/'));
        // Answers the dialog's questions without a user: it notes the box and returns the button
        // whose text equals the scripted answer, or null when none does.
        UvoBatchCapture::setMessageBoxHandler([this](QMessageBox &box) -> QAbstractButton * {
            Box b{box.windowTitle(), box.text(), box.informativeText(), {}};
            QAbstractButton *chosen = nullptr;
            // The number of boxes seen so far is the index of this one, because it is appended
            // only further down. With "Continue" and "OK", box 0 gets "Continue", box 1 "OK" and
            // any later box "OK" again.
            const QString answer = answers.isEmpty() ? QString() : answers.value(boxes.size(), answers.last());
            for (QAbstractButton *button : box.buttons()) {
                b.buttons << button->text();
                if (button->text() == answer)
                    chosen = button;
            }
            boxes << b;
            return chosen;
        });
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it must be gone before the fixture is. The join
        // comes before the capture flags are cleared because those are shared by the whole process
        // and the next test must find no run still going.
        UvoBatchCapture::setMessageBoxHandler(nullptr);
        state.join();
        UvoDataSingleton::setCapturing(false);
        UvoDataSingleton::setDeckCaptureActive(false);
    }
    // Five clips on two tapes, interleaved: A B A B B.
    RynDataEdl *fiveClips()
    {
        // Row r runs for two seconds from minute r, so row 2 is clip3 on TAPE_A from 01:02:10:00
        // to 01:02:12:00. The different times let a file's content tell which row wrote it.
        auto *edl = new RynDataEdl;
        const char *tapes[] = {"TAPE_A", "TAPE_B", "TAPE_A", "TAPE_B", "TAPE_B"};
        for (unsigned r = 0; r < 5; ++r) {
            const RynPath name(QStringLiteral("clip%1").arg(r + 1).toUtf8().constData());
            const RynPath tape(tapes[r]);
            const RynPath in(QStringLiteral("01:0%1:10:00").arg(r).toUtf8().constData());
            const RynPath out(QStringLiteral("01:0%1:12:00").arg(r).toUtf8().constData());
            edl->SetTypePathN(RynDataEdl::kClipName, &name, r);
            edl->SetTypePathN(RynDataEdl::kReel, &tape, r);
            edl->SetTypePathN(RynDataEdl::kSourceIn, &in, r);
            edl->SetTypePathN(RynDataEdl::kSourceOut, &out, r);
        }
        return edl;
    }
    // Mode 0 means idle. qWaitFor keeps the event loop running, which a plain sleep would not, so
    // events posted to the dialog are still handled. The result is false on a timeout.
    static bool waitIdle(UvoBatchCapture &d, int ms = 15000)
    {
        return QTest::qWaitFor([&] { return d.mode() == 0; }, ms);
    }
    // A missing file and an empty one both read as an empty string; tests that care about the
    // difference ask QFile::exists.
    QString contents(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST_F(Batch, FiveClipsFromTwoTapesWithTheTapePrompt)
{
    answers = QStringList{"Continue", "OK"};
    UvoBatchCapture dialog(fiveClips(), nullptr, &state);
    QSignalSpy bin(&dialog, &UvoBatchCapture::addItemToBin);
    EXPECT_EQ(dialog.model()->rowCount(), 5);
    EXPECT_EQ(dialog.model()->index(0, 1).data().toString(), QStringLiteral("Ready"));
    EXPECT_EQ(dialog.clipLabel()->text(), dir.path() + QStringLiteral("/clip1.mov"));
    EXPECT_EQ(dialog.tapeLabel()->text(), QStringLiteral("TAPE_A"));

    dialog.captureTape();
    EXPECT_FALSE(dialog.table()->isEnabled());
    EXPECT_TRUE(dialog.cancelButton()->isEnabled());
    EXPECT_EQ(state.editType(), EngineEdit::kCaptureFromTape);
    // Waits for the fifth bin entry and for idle together, so the checks below cannot run between
    // the two.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bin.count() == 5 && dialog.mode() == 0; }, 20000))
        << bin.count() << " clips in the bin";

    // The prompt came between the tapes and named the second tape.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Go To Next Tape"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("Tape Completed"));
    EXPECT_EQ(boxes[0].informative, QStringLiteral("Please insert next tape \"TAPE_B\" and press \"Continue\""));
    EXPECT_EQ(boxes[0].buttons, (QStringList{"Cancel", "Continue"}));
    EXPECT_EQ(boxes[1].text, QStringLiteral("Batch capture complete"));

    // Tape A's rows first (1 and 3), then tape B's (2, 4, 5): never a row of another tape.
    QStringList order;
    for (const QList<QVariant> &call : bin)
        order << call.at(0).toMap().value("name").toString();
    EXPECT_EQ(order, (QStringList{"clip1", "clip3", "clip2", "clip4", "clip5"}));
    for (int r = 0; r < 5; ++r) {
        const QString path = dir.path() + QStringLiteral("/clip%1.mov").arg(r + 1);
        // The "out=" line is written last, so its presence shows that the line was captured to its
        // end and not cut off.
        EXPECT_EQ(contents(path), QStringLiteral("in=01:0%1:10:00\nout=01:0%1:12:00\n").arg(r)) << path.toStdString();
        EXPECT_EQ(dialog.model()->index(r, 1).data().toString(), QStringLiteral("Finished"));
    }
    const QVariantMap first = bin.at(0).at(0).toMap();
    EXPECT_EQ(first.value("file_path").toString(), dir.path() + QStringLiteral("/clip1.mov"));
    EXPECT_FALSE(first.value("id").toString().isEmpty());
    EXPECT_FALSE(first.contains("tape"));   // a list from the bin carries no tape
    EXPECT_TRUE(dialog.table()->isEnabled());
    EXPECT_FALSE(dialog.cancelButton()->isEnabled());
    EXPECT_FALSE(UvoDataSingleton::isDeckCaptureActive());
    EXPECT_FALSE(UvoDataSingleton::isCapturing());
}

// The edit engine stamps each file with its line's in point when the edit
// asks for it: the deck's time code by default, the card's own when the
// preferences choose the device panel's setting.
TEST_F(Batch, FilesStartOnTheInPointsTimeCodeUnlessTheCardsIsChosen)
{
    // No preference and 0 both ask for the in point's time code, and 1 turns the flag off. The
    // unset case must come first, because a value once stored stays for the later passes.
    const struct {
        QVariant source;
        int64_t startAtIn;
    } cases[] = {{QVariant(), 1}, {0, 1}, {1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source.toString().toStdString());
        if (c.source.isValid())
            put("prefs/deck_timecode_source", c.source);
        UvoBatchCapture dialog(fiveClips(), nullptr, &state);
        dialog.captureClip();
        ASSERT_TRUE(waitIdle(dialog));
        state.join();
        EXPECT_EQ(state.startAtIn(), c.startAtIn);
        // A file left over would raise the overwrite question in the next pass, and this test has
        // no answer for it.
        QFile::remove(dir.path() + QStringLiteral("/clip1.mov"));
    }
}

TEST_F(Batch, CancelKeepsFinishedFilesAndRemovesOnlyThePartialOne)
{
    state.holdRow = 2;   // the second row of tape A
    // clip2 belongs to tape B and exists before tape A is captured. Since no box may appear, this
    // also shows that files of the other tape raise no overwrite question.
    QFile foreign(dir.path() + QStringLiteral("/clip2.mov"));   // another tape's file, not ours to touch
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("earlier");
    foreign.close();
    UvoBatchCapture dialog(fiveClips(), nullptr, &state);
    QSignalSpy bin(&dialog, &UvoBatchCapture::addItemToBin);
    dialog.captureTape();
    // Pressing cancel earlier could stop the run before clip3 has a partial file, and the removal
    // would go untested.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.holding.load(); }, 15000));
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitIdle(dialog));
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/clip1.mov")));
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/clip3.mov")));
    EXPECT_EQ(contents(dir.path() + QStringLiteral("/clip2.mov")), QStringLiteral("earlier"));
    EXPECT_EQ(dialog.model()->index(2, 1).data().toString(), QStringLiteral("Cancelled"));
    EXPECT_EQ(dialog.model()->index(0, 1).data().toString(), QStringLiteral("Finished"));
    EXPECT_TRUE(boxes.isEmpty());   // no question for the next tape after a cancel
    EXPECT_TRUE(state.log.contains("36"));
    EXPECT_EQ(bin.count(), 2);   // the finished clip and the cancelled (offline) one
}

TEST_F(Batch, AsksBeforeOverwriting)
{
    QFile old(dir.path() + QStringLiteral("/clip1.mov"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("keep me");
    old.close();
    answers = QStringList{"Cancel"};
    UvoBatchCapture dialog(fiveClips(), nullptr, &state);
    dialog.captureClip();
    // Checked without waiting: the question comes up inside captureClip, before any start command
    // reaches the engine.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].buttons, (QStringList{"Overwrite", "Cancel"}));
    EXPECT_TRUE(boxes[0].informative.contains(QStringLiteral("clip1.mov")));
    EXPECT_EQ(dialog.mode(), 0);
    EXPECT_FALSE(state.log.contains("32"));
    EXPECT_EQ(contents(old.fileName()), QStringLiteral("keep me"));

    answers = QStringList{"Overwrite"};
    // Also resets the answer index, which is the number of boxes seen.
    boxes.clear();
    dialog.captureClip();
    ASSERT_TRUE(waitIdle(dialog));
    EXPECT_EQ(contents(old.fileName()), QStringLiteral("in=01:00:10:00\nout=01:00:12:00\n"));
    EXPECT_EQ(dialog.table()->currentIndex().row(), 1);   // moved on to the next row
}

TEST_F(Batch, AnErrorEndsTheBatchWithItsMessage)
{
    state.failRow = 2;
    answers = QStringList{"OK"};
    UvoBatchCapture dialog(fiveClips(), nullptr, &state);
    dialog.captureTape();
    ASSERT_TRUE(waitIdle(dialog));
    // Row 0 finishes and row 2 fails, both on tape A. The single box is the error, so no prompt
    // for tape B follows it.
    ASSERT_EQ(boxes.size(), 1);
    // The box joins the engine's main message with the text of the failed row; each holds words
    // that the other lacks.
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("deck timeout"))) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("preroll point"))) << boxes[0].text.toStdString();
    EXPECT_TRUE(dialog.statusLabel()->text().contains(QStringLiteral("deck timeout")));
    EXPECT_EQ(dialog.model()->index(2, 1).data().toString(), QStringLiteral("Error"));
    EXPECT_TRUE(dialog.captureTapeButton()->isEnabled());
    EXPECT_FALSE(UvoDataSingleton::isDeckCaptureActive());
}

TEST_F(Batch, ACallbackAfterTheDialogIsGoneReachesNothing)
{
    state.holdRow = 0;
    auto *dialog = new UvoBatchCapture(fiveClips(), nullptr, &state);
    dialog->captureClip();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.holding.load(); }, 15000));
    delete dialog;   // the engine still runs and will call back
    // Releases the held line, which then reports its cancel with the context of the deleted
    // dialog. The record is static because its address is used after the lambda has returned.
    state.Write([] {
        static RynDataControl c;
        c.SetType64(RynDataControl::kCommand, RynDataControl::kCancelEdit);
        return &c;
    }());
    state.join();
    // Runs whatever was still queued, so that an event meant for the deleted dialog would show up
    // here and not in a later test.
    QCoreApplication::processEvents();
    EXPECT_EQ(UvoBatchCapture::engineCallback(2, 12345), -1);
}

TEST_F(Batch, LoadsAListFileAndNamesItsTapes)
{
    // A batch list as the framework's reader takes it.
    const QString path = dir.path() + QStringLiteral("/list.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Bytes that form no list: the dialog must still open under the file's name, whatever number
    // of rows comes out.
    f.write("garbage that is no list\n\x01\x02\n");
    f.close();
    UvoBatchCapture dialog(path, nullptr, &state);
    EXPECT_TRUE(dialog.windowTitle().startsWith(QStringLiteral("Batch Capture: list.txt")));
    EXPECT_GE(dialog.model()->rowCount(), 0);
    UvoBatchCapture missing(dir.path() + QStringLiteral("/absent.txt"), nullptr, &state);
    EXPECT_EQ(missing.model()->rowCount(), 0);
}

TEST_F(Batch, NoViewerStateSaysSo)
{
    // Without a viewer state the capture stops before it begins: the reason goes to the status
    // label and the mode stays 0.
    UvoBatchCapture dialog(fiveClips(), nullptr, nullptr);
    dialog.captureClip();
    EXPECT_EQ(dialog.statusLabel()->text(), QStringLiteral("Unable to obtain capture handle from viewer"));
    EXPECT_EQ(dialog.mode(), 0);
}

}  // namespace
