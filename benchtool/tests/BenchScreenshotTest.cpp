// benchtool as a desktop shows it: under Xvfb with a window manager, on the
// simulated board, in the program's own style. The window idle, with the
// target-disk list open, during the device test, after a disk test with the
// charts open, the report page and the "Results Saved" message are read back
// from X and checked: the window has its frame, the list has no blank rows,
// each dial's number stands inside its ring, the chart's average line is the
// dial's figure. With ZAV_SCREENSHOT_DIR set the pictures are saved there as
// benchtool-*.png.
#include "BenchTestSupport.h"

#include "benchtool/core/TestConfig.h"
#include "benchtool/gui/Control.h"
#include "benchtool/gui/ImageButton.h"
#include "benchtool/gui/MainWindow.h"
#include "benchtool/gui/Overlay.h"
#include "benchtool/gui/Reporter.h"
#include "benchtool/gui/Results.h"
#include "benchtool/gui/SidebarElement.h"
#include "benchtool/gui/ZQLineSeries.h"
#include "sdk/src/VRDVersion.h"
#include "sdk/tests/SimBoardFixture.h"
#include "widgets/ZavStyle.h"
#include "widgets/tests/support/ScreenshotSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

class BenchOnX : public sdktest::SimBoards
{
protected:
    std::string Config() const override { return "Tolvan4 serial=ZT4-0001"; }
    void SetUp() override
    {
        if (!zavshots::inChild())
            GTEST_SKIP() << "runs inside BenchScreenshots.UnderXvfb";
        sdktest::SimBoards::SetUp();
        benchtest::resetConfig();
        // The program's own look (main.cpp does the same).
        if (!qobject_cast<ZavStyle *>(QApplication::style())) {
            auto *style = new ZavStyle(ZavStyle::Slate);
            QApplication::setStyle(style);
            QApplication::setPalette(style->standardPalette());
            qApp->setStyleSheet(style->styleSheet() +
                                QStringLiteral("QGroupBox {background: rgb(38,38,38); margin: 17px 0px 0px 0px;}"
                                               "QStackedWidget {border-image: none; background-color: transparent;}"));
        }
        TestConfig *c = TestConfig::instance();
        c->deviceResolution = QStringLiteral("hd1080i");
        c->pixelFmt = 1;
        w = std::make_unique<MainWindow>(false, false);
        dir = benchtest::makeTempDir("shots");
        c->diskDrive = QString::fromStdString(dir);
        w->coordinator()->setDiskFileSizeOverride(256ull * 1048576);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        // The frame's extents reach the window after it is exposed.
        zavshots::waitForFrame(w.get());
    }
    void TearDown() override
    {
        w.reset();
        if (zavshots::inChild())
            sdktest::SimBoards::TearDown();
    }
    bool tickUntil(const std::function<bool()> &done, int timeoutMs, const std::function<void()> &each = {})
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > timeoutMs)
                return false;
            w->UpdateTimer();
            benchtest::processUntil([] { return false; }, 10);
            if (each)
                each();
        }
        return true;
    }
    // The window as X shows it, with its frame; saved under `name`.
    QImage shot(const char *name, QWidget *window = nullptr)
    {
        zavshots::settle();
        const QImage image = zavshots::onScreen(window ? window : w.get());
        EXPECT_TRUE(zavshots::save(image, QString::fromLatin1(name))) << name;
        return image;
    }
    std::unique_ptr<MainWindow> w;
    std::string dir;
};

} // namespace

TEST(BenchScreenshots, UnderXvfb)
{
    ZAV_NEED_TOOLS("xvfb-run", "openbox", "xprop");
    int status = 0;
    const std::string out = zavshots::runUnderXvfb("BenchOnX.*", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

TEST_F(BenchOnX, WindowsAsADesktopShowsThem)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // The window manager framed the window.
    EXPECT_GT(w->frameGeometry().height(), w->geometry().height());
    const QImage idle = shot("benchtool-idle.png");
    EXPECT_GT(zavshots::busyShare(idle), 0.05);

    // The target list open: every row names a folder.
    SidebarElement *target = w->element(elTargetDisk);
    target->expand();
    zavshots::settle();
    QListWidget *list = target->list();
    for (int row = 0; row < list->count(); ++row) {
        EXPECT_FALSE(list->item(row)->text().trimmed().isEmpty()) << row;
        EXPECT_FALSE(list->item(row)->isHidden()) << row;
    }
    const int rowHeight = list->visualItemRect(list->item(0)).height();
    EXPECT_LE(list->viewport()->height(), list->count() * rowHeight + rowHeight) << "blank rows under the list";
    shot("benchtool-target-disk.png");
    target->collapse();

    // The device test: the dials count up; their numbers stay inside the rings.
    QTest::mousePress(w->pageButton(1), Qt::LeftButton);
    QTest::mouseClick(w->results(1)->control()->startStop(), Qt::LeftButton);
    bool taken = false;
    ASSERT_TRUE(tickUntil([&] { return w->currentTest() == TestCoordinator::NoTest; }, 180000, [&] {
        if (!taken && w->data(TestCoordinator::DeviceRead).lastIndex >= 300) {
            taken = true;
            const QImage running = shot("benchtool-running.png");
            EXPECT_GT(zavshots::busyShare(running), 0.05);
        }
    })) << w->lastMessage().toStdString();
    for (Overlay *dial : {w->results(1)->leftOverlay(), w->results(1)->rightOverlay()}) {
        const QRect ink = dial->numberRect(dial->shownValue());
        const QPoint c = dial->centre();
        for (const QPoint &p : {ink.topLeft(), ink.topRight(), ink.bottomLeft(), ink.bottomRight()}) {
            const QPoint d = p - c;
            EXPECT_LE(d.x() * d.x() + d.y() * d.y(), Overlay::kInnerRadius * Overlay::kInnerRadius);
        }
    }
    shot("benchtool-device-done.png");

    // A disk test with the charts open: the average line is the dial's figure.
    QTest::mousePress(w->pageButton(0), Qt::LeftButton);
    QTest::mousePress(w->results(0)->graphButton(), Qt::LeftButton);
    QTest::mouseClick(w->results(0)->control()->startStop(), Qt::LeftButton);
    ASSERT_TRUE(tickUntil([&] { return w->currentTest() == TestCoordinator::NoTest; }, 180000))
        << w->lastMessage().toStdString();
    benchtest::processUntil([] { return false; }, 100);
    const testData &written = w->data(TestCoordinator::DiskWrite);
    const ZQLineSeries *average = written.averageSeries[written.currentSet ^ 1];
    ASSERT_NE(average, nullptr);
    EXPECT_NEAR(average->at(0).y(), w->coordinator()->averageMBps(TestCoordinator::DiskWrite),
                0.01 * average->at(0).y() + 1);
    shot("benchtool-charts.png");
    QTest::mousePress(w->results(0)->graphButton(), Qt::LeftButton);

    // The report page: read results say "Read rate".
    QTest::mousePress(w->pageButton(3), Qt::LeftButton);
    zavshots::settle();
    EXPECT_TRUE(w->reportText()->toPlainText().contains(QStringLiteral("Read rate")));
    // Its head: the SDK's version is the build's, not a placeholder.
    EXPECT_TRUE(w->reportText()->toPlainText().contains(QString::fromStdString(GetVersionString(false))));
    EXPECT_FALSE(w->reportText()->toPlainText().contains(QStringLiteral("0.0.0")));
    shot("benchtool-report-system.png");
    // Scrolled to the results.
    QScrollBar *scroll = w->reportText()->verticalScrollBar();
    scroll->setValue(scroll->maximum());
    shot("benchtool-report.png");

    // Saved: the message says where the files went.
    Reporter *r = Reporter::instance();
    const QString out = QString::fromStdString(benchtest::makeTempDir("report"));
    r->chooseFolder = [&](QWidget *) { return out; };
    r->finalPauseMs = 0;
    QString text;
    r->inform = [&](QWidget *parent, const QString &title, const QString &message) {
        text = message;
        QMessageBox box(QMessageBox::Information, title, message, QMessageBox::Ok, parent);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        shot("benchtool-saved.png", &box);
    };
    w->nfoCheck()->setChecked(true);
    QTest::mouseClick(w->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(text.contains(out)) << text.toStdString();
}
