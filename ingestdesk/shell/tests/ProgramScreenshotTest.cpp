// ingestdesk as a desktop shows it: under Xvfb with a window manager, in the
// program's own style, on the simulated board. A clip is captured and lands
// in the bin, is played and chosen for edit to tape; the bin with columns
// added from its header, the audio meters, the about box and the
// preferences are read back from X and checked: the window has its frame and
// a device name set off from its index, the bin shows the finished clip's
// length and picture, added columns are in sight, the meters' numbers and
// "60" are whole, edit to tape shows both rates, the about box has its icon,
// the SDK's real version and a Close button, the preferences have a Close
// button and no text is cut. With ZAV_SCREENSHOT_DIR set the pictures are
// saved there as ingestdesk-*.png.
#include "ScriptTestSupport.h"
#include "ShellTestApp.h"

#include "ingestdesk/bin/UvoBrowser.h"
#include "ingestdesk/bin/UvoBrowserColumn.h"
#include "ingestdesk/bin/UvoBrowserItem.h"
#include "ingestdesk/bin/UvoBrowserView.h"
#include "ingestdesk/bin/ZavBrowserHeaderView.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/capture/preferences/UvoPreferencesUi.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/shell/ShellMediaFormats.h"
#include "ingestdesk/shell/UvoAbout.h"
#include "ingestdesk/shell/UvoMainWindow.h"
#include "ingestdesk/viewer/UvoAudioChannelGroup.h"
#include "ingestdesk/viewer/UvoModeSettings.h"
#include "ingestdesk/viewer/UvoTransport.h"
#include "ingestdesk/viewer/UvoViewer.h"
#include "sdk/src/VRDVersion.h"
#include "widgets/ZavImageWell.h"
#include "widgets/ZavPushButton.h"
#include "widgets/ZavStyle.h"
#include "widgets/tests/support/ScreenshotSupport.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QTextEdit>

#include <memory>

using namespace ScriptTest;
using namespace UvoBrowserColumns;

namespace {

class IngestdeskOnX : public ShellTest::ShellFixture {
protected:
    void SetUp() override
    {
        if (!zavshots::inChild())
            GTEST_SKIP() << "runs inside IngestdeskScreenshots.UnderXvfb";
        ShellTest::ShellFixture::SetUp();
        // The program's own look: what ZavApplication sets up in main.
        if (!qobject_cast<ZavStyle *>(QApplication::style())) {
            auto *style = new ZavStyle(ZavStyle::Slate);
            QApplication::setStyle(style);
            QApplication::setPalette(style->standardPalette());
            qApp->setStyleSheet(style->styleSheet());
        }
        installMediaFileFormats();
    }
    void TearDown() override
    {
        if (zavshots::inChild())
            ShellTest::ShellFixture::TearDown();
    }
    static void shot(QWidget *widget, const char *name, bool frame = true)
    {
        zavshots::settle(300);
        EXPECT_TRUE(zavshots::save(zavshots::onScreen(widget, frame), QString::fromLatin1(name))) << name;
    }
    template <typename F>
    static bool waitFor(F condition, int limitMs)
    {
        QElapsedTimer t;
        t.start();
        while (!condition()) {
            if (t.elapsed() > limitMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
};

QString joined(const QStringList &list)
{
    return list.join(QLatin1Char('\n'));
}

} // namespace

TEST(IngestdeskScreenshots, UnderXvfb)
{
    ZAV_NEED_TOOLS("xvfb-run", "openbox", "xprop", "ffprobe");
    int status = 0;
    const std::string out = zavshots::runUnderXvfb("IngestdeskOnX.*", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

TEST_F(IngestdeskOnX, WindowsAsADesktopShowsThem)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir captures;
    {
        QSettings settings;
        settings.setValue(QStringLiteral("prefs/capture_path"), captures.path() + QLatin1Char('/'));
        settings.setValue(QStringLiteral("prefs/stop_on_capture_dropped_frame"), 0);
        settings.setValue(QStringLiteral("prefs/load_clip_into_bin_after_capture"), 2);
        settings.setValue(QStringLiteral("prefs/load_clip_into_viewer_after_capture"), 0);
        settings.sync();
    }
    UvoPreferences::dropCaches();
    // A box nobody answers must not hang the test: it is closed and counted.
    QStringList boxes;
    QTimer boxWatch;
    QObject::connect(&boxWatch, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            boxes << modal->windowTitle();
            modal->close();
        }
    });
    boxWatch.start(500);
    auto w = std::make_unique<UvoMainWindow>(nullptr);
    UvoViewer *viewer = w->viewer();
    ASSERT_NE(viewer, nullptr);
    UvoBrowser *bin = w->bin();
    w->resize(1280, 860);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    zavshots::waitForFrame(w.get());
    EXPECT_GT(w->frameGeometry().height(), w->geometry().height()) << "no window frame";
    // The device set off from its index in the title ("Tolvan4 - 0").
    EXPECT_TRUE(w->windowTitle().contains(QStringLiteral(" - 0 - "))) << w->windowTitle().toStdString();

    // A capture lands in the bin, read from the finished file.
    viewer->setMode(0);
    // A clip name, as a user or a script gives one.
    viewer->scriptSetUserParam(QStringLiteral("file_name"), QStringLiteral("take"));
    viewer->transport()->crashRecord();
    ASSERT_TRUE(UvoDataSingleton::isCapturing());
    waitFor([] { return false; }, 2500);
    viewer->stop(QString());
    EXPECT_EQ(boxes.join(QLatin1Char(',')).toStdString(), "");
    QList<UvoBrowserItem *> items;
    ASSERT_TRUE(waitFor(
        [&] {
            items.clear();
            bin->view()->leafItems(nullptr, items);
            return items.size() == 1 && items[0]->text(position(Status)) == QLatin1String("Ok");
        },
        30000));
    UvoBrowserItem *item = items[0];
    const QString duration = item->text(position(MediaDuration));
    EXPECT_FALSE(duration.isEmpty());
    EXPECT_NE(duration, QStringLiteral("00:00:00;01"));
    EXPECT_TRUE(bin->infoText()->toPlainText().contains(duration)) << bin->infoText()->toPlainText().toStdString();
    const QImage thumbnail = bin->imageWell()->pixmap(Qt::ReturnByValue).toImage();
    EXPECT_GT(zavshots::busyShare(thumbnail), 0.2) << "the thumbnail is blank";
    // The stored code, not its reversal ('42ni').
    for (const char *reversed : {"'42ni'", "'23ni'", "'23lf'", "'46lf'"})
        EXPECT_NE(item->text(position(AudioFourcc)), QLatin1String(reversed));
    zavshots::settle(500);
    shot(w.get(), "ingestdesk-main.png");

    // The meters: every channel number and the scale's "60" whole.
    UvoAudioChannelGroup *meters = viewer->modeSettings()->channelGroup();
    ASSERT_GT(meters->channelCount(), 0);
    EXPECT_EQ(meters->visibleRegion().boundingRect(), meters->rect());
    shot(viewer->modeSettings()->metersWidget(), "ingestdesk-viewer-audio-meters.png", false);

    // Columns added from the header's menu stand in sight.
    auto *header = bin->view()->browserHeader();
    for (int id : {int(Rate), int(VideoFormatName), int(AudioFourcc), int(MarkDuration)}) {
        QAction toggle;
        toggle.setData(id);
        header->changeColumnVisibility(&toggle);
        zavshots::settle(100);
        const int x = header->sectionViewportPosition(id);
        EXPECT_GE(x, 0) << id;
        EXPECT_LE(x + std::min(header->sectionSize(id), bin->view()->viewport()->width()),
                  bin->view()->viewport()->width())
            << id;
    }
    // Wider, as a user drags it to see the columns.
    const QList<int> sizes = w->splitter()->sizes();
    w->splitter()->setSizes({640, w->width() - 640});
    zavshots::settle(300);
    shot(bin, "ingestdesk-bin-captured.png", false);
    w->splitter()->setSizes(sizes);
    zavshots::settle(100);

    // Played back.
    const QString path = item->text(PathPosition);
    viewer->loadFile(path);
    ASSERT_EQ(viewer->mode(), 1);
    zavshots::settle(800);
    shot(w.get(), "ingestdesk-main-playback.png");

    // Chosen for edit to tape: the clip's and the deck's rates at once.
    viewer->setMode(2);
    zavshots::settle(200);
    QMetaObject::invokeMethod(bin, "treeItemDoubleClicked", Q_ARG(UvoBrowserItem *, item));
    ASSERT_TRUE(waitFor([&] { return !viewer->modeSettings()->clipRateField()->text().isEmpty(); }, 5000));
    EXPECT_FALSE(viewer->modeSettings()->deckRateField()->text().isEmpty());
    zavshots::settle(300);
    shot(w.get(), "ingestdesk-main-edittotape.png");
    shot(viewer->modeSettings(), "ingestdesk-modesettings-edittotape.png", false);

    // The about box: its icon, the SDK's real version, a Close button.
    {
        UvoAbout about(w.get());
        about.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        zavshots::waitForFrame(&about);
        const QLabel *icon = about.findChild<QLabel *>(QStringLiteral("aboutIcon"));
        ASSERT_NE(icon, nullptr);
        EXPECT_GT(zavshots::busyShare(icon->pixmap(Qt::ReturnByValue).toImage()), 0.3) << "an empty icon";
        const QLabel *version = about.findChild<QLabel *>(QStringLiteral("aboutVersion"));
        ASSERT_NE(version, nullptr);
        EXPECT_TRUE(version->text().contains(QString::fromStdString(GetVersionString(false))));
        EXPECT_FALSE(version->text().contains(QStringLiteral("0.0.0")));
        auto *buttons = about.findChild<QDialogButtonBox *>(QStringLiteral("aboutButtons"));
        ASSERT_NE(buttons, nullptr);
        EXPECT_TRUE(buttons->button(QDialogButtonBox::Close)->isVisible());
        EXPECT_EQ(joined(zavshots::cutTexts(&about)).toStdString(), "");
        shot(&about, "ingestdesk-about.png");
    }

    // The preferences, every page: a Close button, no text cut.
    UvoPreferences *prefs = UvoPreferences::instance(w.get());
    prefs->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(prefs));
    zavshots::waitForFrame(prefs);
    const char *const pages[] = {"ingestdesk-prefs-general.png", "ingestdesk-prefs-viewer.png",
                                 "ingestdesk-prefs-serial.png", "ingestdesk-prefs-scripting.png"};
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        prefs->ui()->paneList->setCurrentRow(row);
        zavshots::settle(200);
        EXPECT_TRUE(prefs->ui()->closeButton->isVisible());
        EXPECT_EQ(joined(zavshots::cutTexts(prefs)).toStdString(), "");
        shot(prefs, pages[row]);
    }
    QTest::mouseClick(prefs->ui()->closeButton, Qt::LeftButton);
    EXPECT_FALSE(prefs->isVisible());
}
