// The capture setup panel: default state, counters with and without
// Control, Return in the fields, use boxes saving their own keys, the
// scripted file name (unique and confined to the capture folder), the
// free-space stop with its reason, file-type restore, per-type codec choice,
// image-sequence folders, the card set-up for a codec and the menus against
// the framework's lists.
#include "CaptureQtSupport.h"

#include "ingestdesk/bin/capture/UvoCaptureSetup.h"
#include "ingestdesk/bin/capture/UvoMenuLabel.h"
#include "ingestdesk/capture/CaptureFormatLists.h"
#include "ingestdesk/engines/UvoEditInfo.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "media/core/clip/RynClip.h"
#include "media/core/data/RynDataCodecFeatures.h"
#include "media/core/data/RynDataMediaFeatures.h"
#include "widgets/ZavCheckBox.h"
#include "widgets/ZavMenu.h"
#include "widgets/ZavPushButton.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

using namespace capturetest;

namespace {

// Fixture that holds a fresh capture folder, a fake card and the panel under test. The panel is
// declared last and so destroyed first, while the card its provider points to still exists.
struct Panel : ::testing::Test {
    QTemporaryDir captureDir;
    FakeDevice card;
    // Read only in make(), so a test has to set it, and usually the card's fields too, before that
    // call.
    bool withCard = false;
    std::unique_ptr<UvoCaptureSetup> panel;

    // Clears the settings but makes no panel, so that each test can store its own values first and
    // then call make().
    void SetUp() override
    {
        freshSettings();
        ASSERT_TRUE(captureDir.isValid());
    }
    // Ends in a slash because the tests append file and folder names to it directly.
    QString capturePath() const { return captureDir.path() + QLatin1Char('/'); }
    // Without a card the provider stays empty. With one it hands out the fixture's card and
    // ignores its bool argument. A second call constructs the new panel before the old one is
    // destroyed; a test that wants the old one gone first resets the pointer itself.
    void make()
    {
        UvoCaptureSetup::DeviceProvider provider;
        if (withCard)
            provider = [this](bool) -> RynDevice * { return &card; };
        panel.reset(new UvoCaptureSetup(nullptr, nullptr, provider));
    }
    QStringList menuTexts(ZavMenu *menu)
    {
        QStringList out;
        for (int i = 0; i < menu->itemCount(); ++i)
            out << menu->itemText(i);
        return out;
    }
    // Creates an empty file, or empties an existing one. A failed ASSERT here leaves only this
    // helper: the test is marked as failed but runs on.
    void touch(const QString &path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    void clickCounter(ZavPushButton *button, bool control)
    {
        QTest::mouseClick(button, Qt::LeftButton, control ? Qt::ControlModifier : Qt::NoModifier);
    }
};

TEST_F(Panel, DefaultStateAfterLoading)
{
    make();
    // Reel and scene are empty by default and add nothing, so only the file name and the take
    // appear.
    EXPECT_EQ(panel->clipNameField()->text(), QStringLiteral("untitled_01.mov"));
    EXPECT_EQ(panel->fileNameField()->text(), QStringLiteral("untitled"));
    EXPECT_EQ(panel->takeField()->text(), QStringLiteral("01"));
    // The order matters, because capture/type_index stores a position in this list: MOV File is at
    // 2.
    EXPECT_EQ(menuTexts(panel->fileTypeMenu()), (QStringList{"BMP File", "DPX File", "MOV File", "Targa File"}));
    EXPECT_EQ(panel->fileTypeMenu()->currentItemText(), QStringLiteral("MOV File"));
    EXPECT_EQ(panel->fileTypeLabel()->text(), QStringLiteral("MOV"));
    EXPECT_EQ(panel->objectName(), QStringLiteral("Capture"));
    // A missing type index selects MOV and stores the choice at once.
    EXPECT_EQ(stored("capture/type_index").toInt(), 2);
    EXPECT_EQ(stored("capture/file_ext").toString(), QStringLiteral("mov"));
    EXPECT_EQ(stored("capture/file_type").toString(), QStringLiteral("MOV File"));
    // Codec entry and its keys: the built-in 8-bit format without a card.
    EXPECT_EQ(panel->codecMenu()->currentItemText(), QStringLiteral("8 bit YCbCr"));
    EXPECT_EQ(panel->codecLabel()->text(), QStringLiteral("8b YCbCr"));
    EXPECT_EQ(stored("capture/video_codec_MOV File").toString(), QStringLiteral("8 bit YCbCr"));
    EXPECT_EQ(stored("capture/video_format_fcc").toUInt(), 0x32767579u);
    EXPECT_EQ(stored("capture/video_format_codec_num").toInt(), -1);
    EXPECT_EQ(panel->updateTimerObject()->interval(), 2000);
    EXPECT_TRUE(panel->updateTimerObject()->isActive());
}

// The panel restores its choices when it is made and saves each one it
// sets; those it has just read must not be written back: every write locks,
// replaces and syncs the settings file, and ingestdesk's main window waited
// on that before its first paint.
TEST_F(Panel, MadeAgainItLeavesTheStoredChoicesFileAlone)
{
    // The first panel stores its defaults and thereby creates the file. The second then finds
    // every choice already stored and has no reason to write.
    make();
    panel.reset();
    struct stat before = {};
    const QByteArray file = QSettings().fileName().toLocal8Bit();
    ASSERT_EQ(stat(file.constData(), &before), 0);
    make();
    struct stat after = {};
    ASSERT_EQ(stat(file.constData(), &after), 0);
    // A file replaced by a new one gets another inode, and one written in place gets a new change
    // time. Together the three comparisons catch both ways of writing, even when the contents stay
    // the same.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
    EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
    EXPECT_EQ(panel->clipNameField()->text(), QStringLiteral("untitled_01.mov"));
    EXPECT_EQ(panel->codecMenu()->currentItemText(), QStringLiteral("8 bit YCbCr"));
    // A choice the user changes is still written at once.
    panel->fileNameField()->setText(QStringLiteral("reel"));
    // setText does not emit returnPressed, so the key is sent as a user would press it.
    QTest::keyClick(panel->fileNameField(), Qt::Key_Return);
    EXPECT_TRUE(panel->clipNameField()->text().startsWith(QStringLiteral("reel")));
    EXPECT_EQ(stored("capture/full_clip_name").toString(), panel->clipNameField()->text());
}

// A plain click on a counter moves its field on by one, and for scene, reel and file name it also
// sets the take back to 01. With Control the field goes back to its starting text instead: 001 for
// the reel, untitled for the file name, empty for scene and take.
TEST_F(Panel, CountersWithAndWithoutControl)
{
    make();
    panel->reelField()->setText(QStringLiteral("A007"));
    panel->sceneField()->setText(QStringLiteral("12a"));
    panel->takeField()->setText(QStringLiteral("05"));

    clickCounter(panel->takeCounter(), false);
    // The leading zero is kept: 05 becomes 06, not 6.
    EXPECT_EQ(panel->takeField()->text(), QStringLiteral("06"));
    clickCounter(panel->sceneCounter(), false);
    // The scene ends in a letter, so the letter moves on and the number before it stays.
    EXPECT_EQ(panel->sceneField()->text(), QStringLiteral("12b"));
    EXPECT_EQ(panel->takeField()->text(), QStringLiteral("01"));
    clickCounter(panel->reelCounter(), false);
    EXPECT_EQ(panel->reelField()->text(), QStringLiteral("A008"));
    panel->takeField()->setText(QStringLiteral("04"));
    clickCounter(panel->fileNameCounter(), false);
    // This text ends in a letter as well, but here a 1 is appended; the last letter does not move
    // on as it does in the scene.
    EXPECT_EQ(panel->fileNameField()->text(), QStringLiteral("untitled1"));
    EXPECT_EQ(panel->takeField()->text(), QStringLiteral("01"));

    panel->takeField()->setText(QStringLiteral("04"));
    clickCounter(panel->reelCounter(), true);
    // The reel goes to 001 and loses its prefix, the take restarts, and the scene set earlier must
    // stay.
    EXPECT_EQ(panel->reelField()->text(), QStringLiteral("001"));
    EXPECT_EQ(panel->takeField()->text(), QStringLiteral("01"));
    EXPECT_EQ(panel->sceneField()->text(), QStringLiteral("12b"));
    clickCounter(panel->sceneCounter(), true);
    EXPECT_TRUE(panel->sceneField()->text().isEmpty());
    clickCounter(panel->takeCounter(), true);
    EXPECT_TRUE(panel->takeField()->text().isEmpty());
    clickCounter(panel->fileNameCounter(), true);
    // The take was emptied just above, so the 01 that follows can only come from this reset.
    EXPECT_EQ(panel->fileNameField()->text(), QStringLiteral("untitled"));
    EXPECT_EQ(panel->takeField()->text(), QStringLiteral("01"));
    // Every change was stored and reached the clip name.
    EXPECT_EQ(stored("capture/reel_name").toString(), QStringLiteral("001"));
    EXPECT_EQ(stored("capture/take_name").toString(), QStringLiteral("01"));
    // The scene is empty by now, so the name is made of untitled, 001 and 01.
    EXPECT_EQ(panel->clipNameField()->text(), QStringLiteral("untitled_001_01.mov"));
    EXPECT_EQ(stored("capture/full_clip_name").toString(), QStringLiteral("untitled_001_01.mov"));
}

// Return in the scene or file name field starts a new series of takes at 01. Return in the reel or
// take field leaves the take as typed.
TEST_F(Panel, ReturnResetsTheTakeOnlyFromFileNameAndScene)
{
    make();
    const struct {
        QLineEdit *field;
        bool resets;
    } cases[] = {{panel->sceneField(), true}, {panel->fileNameField(), true}, {panel->reelField(), false},
                 {panel->takeField(), false}};
    // Scene and take are filled in again on every pass, because an earlier pass may have set the
    // take back. The scene text has to survive Return in all four fields.
    for (const auto &c : cases) {
        panel->sceneField()->setText(QStringLiteral("S4"));
        panel->takeField()->setText(QStringLiteral("07"));
        QTest::keyClick(c.field, Qt::Key_Return);
        EXPECT_EQ(panel->takeField()->text(), c.resets ? QStringLiteral("01") : QStringLiteral("07"));
        EXPECT_EQ(panel->sceneField()->text(), QStringLiteral("S4"));
    }
}

TEST_F(Panel, UseBoxesSaveTheirOwnKeys)
{
    make();
    panel->reelField()->setText(QStringLiteral("R1"));
    // Pairs each box with the one settings key it must write; a box wired to a neighbour's key
    // would fail the stored-value check.
    const struct {
        ZavCheckBox *box;
        const char *key;
    } cases[] = {{panel->reelUseBox(), "capture/use_reel_in_clip_name"},
                 {panel->fileNameUseBox(), "capture/use_file_name"},
                 {panel->sceneUseBox(), "capture/use_scene_in_clip_name"},
                 {panel->takeUseBox(), "capture/use_take_in_clip_name"}};
    for (const auto &c : cases) {
        // The state is compared with the one before the click, so the test does not depend on
        // which boxes are on by default.
        const Qt::CheckState before = c.box->checkState();
        c.box->click();
        EXPECT_NE(c.box->checkState(), before);
        // The key holds the Qt::CheckState number, so 0 stands for unchecked and 2 for checked.
        EXPECT_EQ(stored(c.key).toInt(), int(c.box->checkState())) << c.key;
    }
    // File name and reel off, scene (empty) and take swapped: only the take.
    EXPECT_EQ(panel->clipNameField()->text(), QStringLiteral("untitled.mov"));
}

// A script's file name is accepted with an empty answer or refused with a reason. An accepted name
// is altered until its clip file does not exist yet, and a refused one leaves the field untouched.
TEST_F(Panel, ScriptedFileNamesAreUniqueAndConfined)
{
    put("prefs/capture_path", capturePath());
    make();
    // With take and reel off and the scene empty, the clip name is just the file name and its
    // extension, so the files made below collide with it directly.
    panel->takeUseBox()->setCheckState(Qt::Unchecked);
    panel->reelUseBox()->setCheckState(Qt::Unchecked);
    touch(capturePath() + "clip.mov");
    touch(capturePath() + "clip_.mov");
    panel->takeField()->setText(QStringLiteral("05"));
    EXPECT_TRUE(panel->scriptSetUserParam(QStringLiteral("file_name"), QStringLiteral("clip")).isEmpty());
    // clip.mov and clip_.mov exist, so underscores are added until a name is free: clip, clip_,
    // clip__. Accepting the name also sets the take from 05 back to 01.
    EXPECT_EQ(panel->fileNameField()->text(), QStringLiteral("clip__"));
    EXPECT_EQ(panel->takeField()->text(), QStringLiteral("01"));
    EXPECT_EQ(stored("capture/file_name").toString(), QStringLiteral("clip__"));

    // Now every name from clip with no underscore to clip with four is taken, and the request is
    // refused instead of being lengthened further.
    touch(capturePath() + "clip__.mov");
    touch(capturePath() + "clip___.mov");
    touch(capturePath() + "clip____.mov");
    panel->fileNameField()->setText(QStringLiteral("kept"));
    // Refusals say why (a script hears them as errors) and change nothing.
    EXPECT_TRUE(panel->scriptSetUserParam(QStringLiteral("file_name"), QStringLiteral("clip")).contains("exist"));
    EXPECT_EQ(panel->fileNameField()->text(), QStringLiteral("kept"));

    // Covers parent folders, absolute paths, both kinds of slash, two dots even inside a name, a
    // line break and an empty name. Each must be refused, since the name becomes part of a path
    // below the capture folder.
    for (const char *bad : {"../escape", "/etc/passwd", "a/b", "..", "a..b", "a\\b", "x\ny", ""}) {
        EXPECT_FALSE(panel->scriptSetUserParam(QStringLiteral("file_name"), QString::fromLatin1(bad)).isEmpty())
            << bad;
        EXPECT_EQ(panel->fileNameField()->text(), QStringLiteral("kept")) << bad;
    }
    // A name of 300 characters is refused too, although each of its characters would be allowed.
    EXPECT_FALSE(panel->scriptSetUserParam(QStringLiteral("file_name"), QString(300, QLatin1Char('n'))).isEmpty());
    // A parameter the panel does not know is answered with a reason as well, not silently ignored.
    EXPECT_FALSE(panel->scriptSetUserParam(QStringLiteral("other"), QStringLiteral("x")).isEmpty());
    EXPECT_EQ(panel->fileNameField()->text(), QStringLiteral("kept"));
}

TEST_F(Panel, FreeSpaceStopSaysWhyAndOnlyWhenVisible)
{
    // The folder does not exist, so its free space cannot be determined. The panel treats that as
    // 0.0 GB, which is below the limit.
    put("prefs/capture_path", capturePath() + "absent/");
    make();
    QSignalSpy stops(panel.get(), &UvoCaptureSetup::requestStop);
    // The slot is called directly, so the test need not wait for the timer's two-second interval.
    panel->updateTimer();
    EXPECT_EQ(stops.count(), 0);   // hidden
    panel->show();
    panel->updateTimer();
    // An ASSERT, because takeFirst() below needs an element in the list.
    ASSERT_EQ(stops.count(), 1);
    const QString reason = stops.takeFirst().at(0).toString();
    EXPECT_TRUE(reason.startsWith(QStringLiteral("error:ran out of disk space"))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(capturePath() + "absent/")) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("cannot be read"))) << reason.toStdString();
    EXPECT_EQ(panel->freeSpaceLabel()->text(), QStringLiteral("0.0 GB free at capture path"));

    // A readable folder: the label shows its free space; a stop only below 1 GB.
    put("prefs/capture_path", capturePath());
    // The new path was stored without making the panel again; the next update must pick it up.
    panel->updateTimer();
    EXPECT_TRUE(panel->freeSpaceLabel()->text().endsWith(QStringLiteral(" GB free at capture path")));
    // Takes the number in front of the first space. The free space of the machine is not known
    // beforehand, so the expected count of stops follows from the figure the label shows.
    const double freeGb = panel->freeSpaceLabel()->text().section(' ', 0, 0).toDouble();
    EXPECT_EQ(stops.count(), freeGb < 1.0 ? 1 : 0);
    stops.clear();

    // With no capture path there is nothing to measure: the label is emptied and no stop is sent.
    put("prefs/capture_path", QString());
    panel->updateTimer();
    EXPECT_TRUE(panel->freeSpaceLabel()->text().isEmpty());
    EXPECT_EQ(stops.count(), 0);
    panel->hide();
}

// The missing folder would bring a stop at each update of a visible panel, so the absence of one
// shows that the card's mode held the work back.
TEST_F(Panel, CardInOutputModeStopsTheTimerWork)
{
    put("prefs/capture_path", capturePath() + "absent/");
    withCard = true;
    card.mode = 1;
    make();
    panel->show();
    QSignalSpy stops(panel.get(), &UvoCaptureSetup::requestStop);
    panel->updateTimer();
    EXPECT_EQ(stops.count(), 0);
    // The same card object changes its mode and the next update sends the stop, so the panel asks
    // for the mode each time and does not remember it.
    card.mode = 2;
    panel->updateTimer();
    EXPECT_EQ(stops.count(), 1);
    panel->hide();
}

TEST_F(Panel, TransportStateSwitchesTheTimer)
{
    make();
    panel->transportStateChanged(UvoEditInfo(0, 1, 3));   // new clip in another mode
    EXPECT_FALSE(panel->updateTimerObject()->isActive());
    panel->transportStateChanged(UvoEditInfo(0, 5, 0));   // other change kinds are ignored
    EXPECT_FALSE(panel->updateTimerObject()->isActive());
    // Kind 5 left the stopped timer alone, while kind 2 starts it again.
    panel->transportStateChanged(UvoEditInfo(0, 2, 0));
    EXPECT_TRUE(panel->updateTimerObject()->isActive());
    panel->stopUpdateTimer();
    EXPECT_FALSE(panel->updateTimerObject()->isActive());
    // Reloading the settings also restarts a timer that was stopped explicitly.
    panel->reloadPersistantGUISettings();
    EXPECT_TRUE(panel->updateTimerObject()->isActive());
}

// The list has four entries, so index 9 is out of range. That selects entry 0, unlike a missing
// index, which selects MOV, and the corrected index replaces the stored one.
TEST_F(Panel, StoredTypeIndexBeyondTheListSelectsTheFirst)
{
    put("capture/type_index", 9);
    make();
    EXPECT_EQ(panel->fileTypeMenu()->currentIndex(), 0);
    EXPECT_EQ(panel->fileTypeLabel()->text(), QStringLiteral("BMP"));
    EXPECT_EQ(stored("capture/type_index").toInt(), 0);
    EXPECT_EQ(stored("capture/file_ext").toString(), QStringLiteral("bmp"));
}

TEST_F(Panel, FileTypeChangePicksTheCodecSavedForThatType)
{
    make();
    ZavMenu *types = panel->fileTypeMenu();
    ZavMenu *codecs = panel->codecMenu();
    const int dpx = types->indexOfText(QStringLiteral("DPX File"));
    const int mov = types->indexOfText(QStringLiteral("MOV File"));
    // Two different choices are tried in turn, so the codec that comes back cannot simply be the
    // menu's default.
    for (const char *choice : {"10 bit YCbCr", "10 bit BE RGB"}) {
        types->setCurrentIndex(mov);
        const int i = codecs->indexOfText(QString::fromLatin1(choice));
        // indexOfText gives a negative number for a missing entry, which must not reach
        // setCurrentIndex.
        ASSERT_GE(i, 0) << choice;
        codecs->setCurrentIndex(i);
        EXPECT_EQ(stored("capture/video_codec_MOV File").toString(), QString::fromLatin1(choice));
        types->setCurrentIndex(dpx);
        ASSERT_GE(codecs->itemCount(), 1);
        // Which codec DPX shows is left open; it only has to be stored under the key of DPX and
        // not under that of MOV.
        const QString dpxShown = codecs->currentItemText();
        EXPECT_EQ(stored("capture/video_codec_DPX File").toString(), dpxShown);
        types->setCurrentIndex(mov);
        // Going back to MOV brings back the choice made for it, although DPX changed the menu in
        // between.
        EXPECT_EQ(codecs->currentItemText(), QString::fromLatin1(choice));
    }
}

TEST_F(Panel, ImageSequenceGetsItsOwnFolder)
{
    put("prefs/capture_path", capturePath());
    make();
    panel->fileNameField()->setText(QStringLiteral("shot12"));
    // Reel and take are switched off so that only the file name shapes the folder and the clip
    // name.
    panel->reelUseBox()->setCheckState(Qt::Unchecked);
    panel->takeUseBox()->setCheckState(Qt::Unchecked);
    panel->fileTypeMenu()->setCurrentIndex(panel->fileTypeMenu()->indexOfText(QStringLiteral("DPX File")));
    // The name of a sequence ends in an underscore, after which the frame number is inserted. The
    // folder carries the same name without the extension.
    EXPECT_EQ(panel->clipNameField()->text(), QStringLiteral("shot12_.dpx"));
    EXPECT_EQ(panel->sequenceFolder(), capturePath() + "shot12_");
    EXPECT_EQ(stored("capture/capture_path_seq").toString(), capturePath() + "shot12_");
    UvoCaptureSettings r;
    // Reads the stored settings, not the panel, so it also checks what was saved. The first
    // frame's path is the folder shot12_, then shot12_, the number 00000000 and .dpx.
    UvoCaptureSetup::readCaptureSettings(&r);
    EXPECT_EQ(r.captureFilePath(), capturePath() + "shot12_/shot12_00000000.dpx");
    panel->takeUseBox()->setCheckState(Qt::Checked);
    EXPECT_EQ(panel->clipNameField()->text(), QStringLiteral("shot12_01_.dpx"));
    // The answer tells whether the clip is already there: false while its folder is missing, true
    // once the frame numbered 00000000 exists.
    EXPECT_FALSE(panel->updateClipName());
    // The folder has to be made first, because opening a file for writing does not create its
    // folder.
    ASSERT_TRUE(QDir().mkpath(capturePath() + "shot12_01_"));
    touch(capturePath() + "shot12_01_/shot12_01_00000000.dpx");
    EXPECT_TRUE(panel->updateClipName());
    panel->fileTypeMenu()->setCurrentIndex(panel->fileTypeMenu()->indexOfText(QStringLiteral("MOV File")));
    // A movie needs no folder of its own, so both the panel's value and the stored key have to be
    // emptied; otherwise the old sequence folder would linger.
    EXPECT_TRUE(panel->sequenceFolder().isEmpty());
    EXPECT_TRUE(stored("capture/capture_path_seq").toString().isEmpty());
}

// The extra type is offered only if the card reports the ability, and the card is set up before
// make() because the menu is filled there.
TEST_F(Panel, CameraRawTypeOnlyWithACapableCard)
{
    withCard = true;
    card.cameraRaw = true;
    make();
    EXPECT_EQ(menuTexts(panel->fileTypeMenu()),
              (QStringList{"BMP File", "DPX File", "MOV File", "Pelor DNG File", "Targa File"}));
    // Index 3 is the DNG entry in the list checked above; Targa has moved to 4.
    panel->fileTypeMenu()->setCurrentIndex(3);
    EXPECT_EQ(panel->fileTypeLabel()->text(), QStringLiteral("DNG"));
}

TEST_F(Panel, CodecChoiceSetsUpTheCardInInputMode)
{
    withCard = true;
    card.pixelFormat = 8;   // 10-bit RGB card: its default entry wins when nothing is saved
    make();
    EXPECT_EQ(panel->codecMenu()->currentItemText(), QStringLiteral("10 bit BE RGB"));
    // Drops the calls made while the panel was constructed, so that only those caused by the
    // choice are compared.
    card.calls.clear();
    panel->codecMenu()->setCurrentIndex(panel->codecMenu()->indexOfText(QStringLiteral("10 bit YCbCr")));
    // The comparison covers the order as well: video, pixel and rate settings come first and
    // configure comes last.
    EXPECT_EQ(card.calls, (std::vector<std::string>{"video 0", "pixel 1", "rate 1", "configure 0"}));
    // In this mode the menu still changes, but the choice must not reach the card.
    card.mode = 1;
    card.calls.clear();
    panel->codecMenu()->setCurrentIndex(panel->codecMenu()->indexOfText(QStringLiteral("8 bit YCbCr")));
    EXPECT_TRUE(card.calls.empty());
}

// The codec menu holds exactly the entries the framework's lists give for
// the selected type, headers disabled.
TEST_F(Panel, MenusMatchTheFrameworkLists)
{
    make();
    RynDataMediaFeatures registry;
    RynClip clip;
    // Fills the registry with the media types of the framework; the expected entries below are
    // built from it.
    ASSERT_EQ(clip.Query(&registry), 0);
    RynDataCodecFeatures codecs;   // what the process-wide collection offers here
    UvoDataSingleton::instance()->queryPack(&codecs);
    for (int t = 0; t < panel->fileTypeMenu()->itemCount(); ++t) {
        panel->fileTypeMenu()->setCurrentIndex(t);
        // Each file type entry carries its toolkit number in its data map, and this number selects
        // the codecs that belong to it.
        const int toolkit = panel->fileTypeMenu()->itemData(t).toMap().value("toolkit").toInt();
        const QList<CodecMenuEntry> entries = buildCodecMenuEntries(registry, toolkit, codecs, CodecRaster{});
        // An ASSERT, because the loop below uses one index for both lists.
        ASSERT_EQ(panel->codecMenu()->itemCount(), entries.size());
        for (int i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(panel->codecMenu()->itemText(i), entries[i].text);
            EXPECT_EQ(panel->codecMenu()->isItemEnabled(i), !entries[i].header);
            // Headers are only compared by text and disabled state; their data is left out.
            if (!entries[i].header) {
                EXPECT_EQ(panel->codecMenu()->itemData(i).toMap(), entries[i].data);
            }
        }
    }
}

TEST_F(Panel, PostMenuChoosesTheTriggeredEntry)
{
    make();
    panel->show();
    ZavMenu *menu = panel->fileTypeMenu();
    const int dpx = menu->indexOfText(QStringLiteral("DPX File"));
    // Queued before postMenu, which does not return until the menu is closed. The timer fires
    // inside the menu's own event loop, where Return triggers the active entry.
    QTimer::singleShot(50, menu, [menu, dpx] {
        menu->setActiveAction(menu->action(dpx));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // The event is made by hand and passed straight to postMenu, so no real mouse press on the
    // label is needed.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(100, 100), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    panel->postMenu(&press, panel->fileTypeLabel());
    EXPECT_EQ(menu->currentIndex(), dpx);
    // A dismissed menu changes nothing.
    QTimer::singleShot(50, menu, [menu] { QTest::keyClick(menu, Qt::Key_Escape); });
    panel->postMenu(&press, panel->fileTypeLabel());
    EXPECT_EQ(menu->currentIndex(), dpx);
    // No key is queued this time, so a menu opened here would stay open and hold up the test.
    panel->postMenu(&press, panel.get());   // another widget: nothing
    panel->hide();
}

}  // namespace
