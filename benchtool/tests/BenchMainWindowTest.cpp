// benchtool's window on the simulated board, offscreen: pages move the
// shared sidebar elements, a disk test and a device test started with the
// panels' start buttons fill the dials, charts and report, and the report is
// saved as a PDF whose text (pdftotext) holds the figures and the host.
// ZAV_BENCH_SHOT=<file.png> also saves the window mid-run (for the docs).
#include "BenchTestSupport.h"

#include "benchtool/core/TestConfig.h"
#include "benchtool/gui/Control.h"
#include "benchtool/gui/GraphPopup.h"
#include "benchtool/gui/ImageButton.h"
#include "benchtool/gui/MainWindow.h"
#include "benchtool/gui/Overlay.h"
#include "benchtool/gui/Reporter.h"
#include "benchtool/gui/Results.h"
#include "benchtool/gui/SidebarElement.h"
#include "benchtool/gui/ZQLineSeries.h"
#include "benchtool/gui/ZQWidget.h"

#include "devicepanel/settings/DeviceSettings.h"
#include "sdk/src/CVRDDeviceScanner.h"
#include "sdk/src/CVRDVidProc.h"
#include "sdk/src/VRDDeviceIDs.h"
#include "sdk/tests/SimBoardFixture.h"
#include "widgets/ZavStyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QTest>
#include <QTextEdit>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>

#include <gtest/gtest.h>

#include <memory>

namespace {
constexpr quint64 kMiB = 1048576;

class WindowTest : public sdktest::SimBoards
{
protected:
    std::string Config() const override { return "Tolvan4 serial=ZT4-0001"; }
    void SetUp() override
    {
        sdktest::SimBoards::SetUp();
        benchtest::resetConfig();
        if (!qEnvironmentVariableIsEmpty("ZAV_BENCH_SHOT") && !qobject_cast<ZavStyle *>(QApplication::style())) {
            // The picture for the docs wears the program's own look.
            auto *style = new ZavStyle(ZavStyle::Slate);
            QApplication::setStyle(style);
            QApplication::setPalette(style->standardPalette());
            qApp->setStyleSheet(style->styleSheet() +
                                QStringLiteral("QStackedWidget {border-image: none; background-color: transparent;}"));
        }
        dir = benchtest::makeTempDir("window");
        TestConfig *c = TestConfig::instance();
        c->deviceResolution = QStringLiteral("ntsc");
        c->pixelFmt = 0;
        w = std::make_unique<MainWindow>(false, false);
        c->diskDrive = QString::fromStdString(dir);
        w->coordinator()->setDiskFileSizeOverride(16 * kMiB);
        w->show();
    }
    void TearDown() override
    {
        w.reset();
        sdktest::SimBoards::TearDown();
    }
    // Ticks every 10 ms until `done` or the time-out; `each` runs per tick.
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
    void maybeShot(int page)
    {
        static bool taken = false;
        const QByteArray path = qgetenv("ZAV_BENCH_SHOT");
        // Half way through the device test's reads.
        if (taken || path.isEmpty() || page != 1 || w->data(TestCoordinator::DeviceRead).lastIndex < 500)
            return;
        taken = true;
        w->grab().save(QString::fromLocal8Bit(path));
    }
    std::string dir;
    std::unique_ptr<MainWindow> w;
};

int kindCount(QtCharts::QChart *chart, int kind)
{
    int n = 0;
    for (auto *s : chart->series())
        n += static_cast<ZQLineSeries *>(s)->kind == kind ? 1 : 0;
    return n;
}
} // namespace

TEST_F(WindowTest, PagesMoveTheSharedElementsAndEscapeNeverCloses)
{
    EXPECT_EQ(w->windowTitle(), QStringLiteral("ZAV Bench Tool 2.0 Beta 5"));
    EXPECT_EQ(w->currentPage(), 0);
    EXPECT_EQ(w->sidebarColumn(0)->count(), 5);
    EXPECT_EQ(w->sidebarColumn(1)->count(), 4);
    QTest::mousePress(w->pageButton(2), Qt::LeftButton);
    EXPECT_EQ(w->currentPage(), 2);
    EXPECT_EQ(w->sidebarColumn(2)->count(), 7);
    EXPECT_EQ(w->sidebarColumn(0)->count(), 0);
    EXPECT_EQ(w->sidebarColumn(1)->count(), 0);
    QTest::mousePress(w->pageButton(0), Qt::LeftButton);
    EXPECT_EQ(w->sidebarColumn(0)->count(), 5);
    EXPECT_EQ(w->sidebarColumn(1)->count(), 0); // until the device page is shown again
    QTest::mousePress(w->pageButton(1), Qt::LeftButton);
    EXPECT_EQ(w->sidebarColumn(1)->count(), 4);

    // Choosing an item writes the configuration.
    SidebarElement *size = w->element(elTestFileSize);
    ASSERT_NE(size, nullptr);
    size->list()->setCurrentRow(0);
    EXPECT_EQ(TestConfig::instance()->diskSize, size->itemData(0).toInt());

    // Escape is swallowed; the chart popup opens on a press and reject dismisses it.
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());
    QTest::mousePress(w->chartView(1, true), Qt::LeftButton);
    ASSERT_NE(w->graphPopup(), nullptr);
    EXPECT_EQ(w->graphPopup()->chart(), w->chart(1, true));
    EXPECT_NE(w->chartView(1, true)->chart(), w->chart(1, true));
    w->reject();
    EXPECT_EQ(w->graphPopup(), nullptr);
    EXPECT_EQ(w->chartView(1, true)->chart(), w->chart(1, true));

    // The graph button opens the chart area and the window grows.
    w->show(); // reject closed it
    benchtest::processUntil([] { return false; }, 20);
    const int before = w->height();
    QTest::mousePress(w->results(1)->graphButton(), Qt::LeftButton);
    w->layout()->activate();
    EXPECT_TRUE(w->graphsOpen());
    EXPECT_TRUE(w->chartContainer(1)->isVisibleTo(w.get()));
    EXPECT_GT(w->height(), before);
}

TEST_F(WindowTest, DiskAndDeviceTestsFromTheWindowFillDialsChartsAndReport)
{
    // Disk test from the disk page's start button.
    QTest::mouseClick(w->results(0)->control()->startStop(), Qt::LeftButton);
    EXPECT_EQ(w->currentTest(), TestCoordinator::DiskTest);
    ASSERT_TRUE(tickUntil([&] { return w->currentTest() == TestCoordinator::NoTest; }, 120000,
                          [&] { maybeShot(0); }))
        << w->lastMessage().toStdString();
    EXPECT_TRUE(w->lastMessage().isEmpty()) << w->lastMessage().toStdString();
    const testData &dw = w->data(TestCoordinator::DiskWrite);
    EXPECT_GT(dw.average, 0.0f);
    // The chart's average line is the dial's figure, bytes over time (the
    // run's pair was placed, then the sets toggled).
    const ZQLineSeries *averageLine = dw.averageSeries[dw.currentSet ^ 1];
    ASSERT_NE(averageLine, nullptr);
    ASSERT_EQ(averageLine->count(), dw.frameCount);
    for (int i = 0; i < averageLine->count(); ++i)
        ASSERT_NEAR(averageLine->at(i).y(), w->coordinator()->averageMBps(TestCoordinator::DiskWrite),
                    0.01 * averageLine->at(i).y() + 1)
            << i;
    EXPECT_GT(w->results(0)->leftOverlay()->shownValue(), 0);
    EXPECT_GT(w->results(0)->rightOverlay()->shownValue(), 0);
    EXPECT_EQ(w->results(0)->leftOverlay()->lastAngle(), 360);
    EXPECT_EQ(kindCount(w->chart(0, true), 1), 2);
    EXPECT_EQ(kindCount(w->chart(0, true), 0), 0); // the placeholder is gone
    EXPECT_EQ(kindCount(w->chart(0, false), 1), 2);
    benchtest::processUntil([] { return false; }, 50); // the queued grab
    EXPECT_GT(QFileInfo(w->coordinator()->dataDir() + "/ZAVGraphL.png").size(), 0);
    EXPECT_GT(QFileInfo(w->coordinator()->dataDir() + "/ZAVGraphR.png").size(), 0);

    // Device test from the device page.
    QTest::mousePress(w->pageButton(1), Qt::LeftButton);
    QTest::mouseClick(w->results(1)->control()->startStop(), Qt::LeftButton);
    ASSERT_TRUE(tickUntil([&] { return w->currentTest() == TestCoordinator::NoTest; }, 120000,
                          [&] { maybeShot(1); }))
        << w->lastMessage().toStdString();
    EXPECT_GT(w->data(TestCoordinator::DeviceRead).average, 0.0f);
    EXPECT_EQ(kindCount(w->chart(1, true), 2), 2);
    EXPECT_GT(w->results(1)->leftOverlay()->shownValue(), 0);

    // Report page and PDF.
    QTest::mousePress(w->pageButton(3), Qt::LeftButton);
    const QString shown = w->reportText()->toPlainText();
    EXPECT_TRUE(shown.contains("ZAV Device Test")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Number of ZAV Devices: 1"));
    EXPECT_TRUE(shown.contains("ZAV Device Read Test"));

    Reporter *r = Reporter::instance();
    const QString out = QString::fromStdString(benchtest::makeTempDir("report"));
    QStringList informed;
    int asked = 0;
    bool answer = true;
    r->chooseFolder = [&](QWidget *) { return out; };
    r->ask = [&](QWidget *, const QString &, const QString &) { ++asked; return answer; };
    r->inform = [&](QWidget *, const QString &title, const QString &text) { informed << title + "|" + text; };
    r->finalPauseMs = 0;
    w->nfoCheck()->setChecked(true);
    QTest::mouseClick(w->saveButton(), Qt::LeftButton);
    // The confirmation says where the files went.
    const QString saved = QStringLiteral("Results Saved|Results have been saved to %1:\n%2.pdf\n%2.nfo")
                              .arg(out, r->computerName());
    ASSERT_EQ(informed, QStringList{saved});
    EXPECT_EQ(asked, 0);
    const QString pdf = out + "/" + r->computerName() + ".pdf";
    ASSERT_GT(QFileInfo(pdf).size(), 0);
    EXPECT_GT(QFileInfo(out + "/" + r->computerName() + ".nfo").size(), 0);
    int status = -1;
    const QString text = QString::fromStdString(
        zavtest::RunShell("pdftotext -layout '" + pdf.toStdString() + "' -", &status));
    ASSERT_EQ(status, 0);
    const testData &dr = w->data(TestCoordinator::DeviceRead);
    for (const QString &needle :
         {QStringLiteral("ZAV Bench Tool"), QStringLiteral("Host Processor"), QStringLiteral("Physical Memory Total"),
          QStringLiteral("ZAV Device Read Test"), QStringLiteral("Number of frames = %1").arg(dr.lastIndex + 1),
          QStringLiteral("Read rate = %1 MB/second").arg(int(dr.average)),
          QStringLiteral("Write rate = %1 MB/second").arg(int(w->data(TestCoordinator::DeviceWrite).average)),
          QStringLiteral("Maximum rate = %1 MB/Sec").arg(dr.maximum), r->computerName()})
        EXPECT_TRUE(text.simplified().contains(needle.simplified())) << needle.toStdString() << "\n"
                                                                     << text.toStdString();

    // Saving again over the same computer's report asks; "no" keeps it.
    const QDateTime stamp = QFileInfo(pdf).lastModified();
    answer = false;
    informed.clear();
    r->saveResults(false, w.get());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(informed.isEmpty());
    EXPECT_EQ(QFileInfo(pdf).lastModified(), stamp);
    answer = true;
    r->saveResults(false, w.get());
    EXPECT_EQ(informed, QStringList{QStringLiteral("Results Saved|Results have been saved to %1:\n%2.pdf")
                                        .arg(out, r->computerName())});

    // A folder that cannot be written never reports success.
    informed.clear();
    r->chooseFolder = [&](QWidget *) { return out + "/missing/deeper"; };
    r->saveResults(false, w.get());
    ASSERT_EQ(informed.size(), 1);
    EXPECT_FALSE(informed[0].contains("Results have been saved")) << informed[0].toStdString();
}

// The disk test's folder: by default one the user can write that is not the
// file system's root, every row of the list names a folder (no blank rows),
// and "Other Folder..." takes any folder; cancelling keeps the choice.
TEST_F(WindowTest, TestFolderIsChosenInTheWindowAndNeverDefaultsToTheRoot)
{
    SidebarElement *target = w->element(elTargetDisk);
    ASSERT_NE(target, nullptr);
    QListWidget *list = target->list();
    ASSERT_GE(list->count(), 2);
    for (int row = 0; row < list->count(); ++row)
        EXPECT_FALSE(list->item(row)->text().trimmed().isEmpty()) << row;
    EXPECT_EQ(list->item(list->count() - 1)->text(), QStringLiteral("Other Folder..."));
    // Built with no stored folder: the default (SetUp stored its own since).
    const QString chosen = list->currentItem()->data(Qt::UserRole).toString();
    EXPECT_NE(chosen, QStringLiteral("/"));
    EXPECT_TRUE(QFileInfo(chosen).isDir() && QFileInfo(chosen).isWritable()) << chosen.toStdString();
    EXPECT_EQ(list->currentItem()->checkState(), Qt::Checked);

    // A folder whose path is far wider than the sidebar's list.
    const QString other = QString::fromStdString(
        benchtest::makeTempDir("other-folder-with-a-name-long-enough-to-run-past-the-sidebar"));
    QString offered;
    w->chooseTestFolder = [&](QWidget *, const QString &start) {
        offered = start;
        return other;
    };
    TestConfig *c = TestConfig::instance();
    const QString before = c->diskDrive;
    list->setCurrentRow(list->count() - 1);
    benchtest::processUntil([&] { return c->diskDrive == other; }, 2000);
    EXPECT_EQ(offered, before);
    EXPECT_EQ(c->diskDrive, other);
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->data(Qt::UserRole).toString(), other);
    EXPECT_EQ(list->currentItem()->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(list->count() - 1)->text(), QStringLiteral("Other Folder..."));
    EXPECT_EQ(list->item(list->count() - 1)->checkState(), Qt::Unchecked);
    // Its row is shown (elided, the path whole in its tool tip), never a
    // horizontal scroll bar over it.
    EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(list->currentItem()->toolTip(), other);

    // Cancelled: the folder stays.
    w->chooseTestFolder = [](QWidget *, const QString &) { return QString(); };
    list->setCurrentRow(list->count() - 1);
    benchtest::processUntil([] { return false; }, 100);
    EXPECT_EQ(c->diskDrive, other);
    EXPECT_EQ(list->currentItem()->data(Qt::UserRole).toString(), other);
}

TEST_F(WindowTest, ReportEscapesPathsAndCountsDevices)
{
    Reporter *r = Reporter::instance();
    TestConfig::instance()->diskDrive = QStringLiteral("/data/<b>x&y</b>");
    r->setDiskTestInfo();
    const QString report = r->getReport();
    EXPECT_TRUE(report.contains("  Drive     : /data/&lt;b&gt;x&amp;y&lt;/b&gt;<br>")) << report.toStdString();
    EXPECT_FALSE(report.contains("<b>x"));
    EXPECT_TRUE(report.contains("Number of ZAV Devices: 1<br>"));
    EXPECT_TRUE(report.contains("Hardware ID        : "));
    EXPECT_EQ(Reporter::bitfileName(22), QStringLiteral("undefined bitfile type"));
    EXPECT_EQ(Reporter::bitfileName(39), QStringLiteral("Tolvan4 Main"));
    EXPECT_EQ(Reporter::hardwareIdText(VRDDeviceInfo(), DeviceSettings()), QStringLiteral("ZAV Hardware Missing!"));
}

TEST_F(WindowTest, HardwareLineNamesTheBreakoutHardwareOfDevicesThatCarryIt)
{
    CVRDDeviceScanner scanner;
    VRDDeviceInfo info;
    ASSERT_TRUE(scanner.GetDeviceInfo(0, info, false));
    ASSERT_TRUE(info.featureB) << "the simulated Tolvan4 can carry breakout hardware";
    DeviceSettings settings;
    settings.OpenDevice(new CVRDVidProc(info.boardIndex, false, 256), uint32_t(info.deviceID), int(info.boardIndex), 256);
    ASSERT_TRUE(settings.IsDeviceOpen());
    CVRDVidProc *card = settings.Card();

    struct Case { bool boxAttached; bool capable; const char *ending; };
    const Case cases[] = {
        {true, true, "S/N ZT4-0001  T3G-Box Breakout Box"},
        {false, true, "S/N ZT4-0001  BNC Breakout Cable"},
        {true, false, "S/N ZT4-0001  "},  // no breakout field: two blanks end the line
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(card->WriteRegister(24, c.boxAttached ? 1 : 0, 1u << 27, 27));
        VRDDeviceInfo shown = info;
        shown.featureB = c.capable;
        const QString line = Reporter::hardwareIdText(shown, settings);
        EXPECT_TRUE(line.endsWith(QLatin1String(c.ending))) << line.toStdString();
        EXPECT_TRUE(line.startsWith(QStringLiteral("%1  (0x%2)").arg(
            QString::fromStdString(DeviceIDToString(info.deviceID, true)), QString::number(quint32(info.deviceID), 16))))
            << line.toStdString();
    }

    // The device section of the report is written from that card.
    Reporter *r = Reporter::instance();
    r->setDeviceInfo(0, info, settings);
    const QString report = r->getReport();
    EXPECT_TRUE(report.contains("S/N ZT4-0001  ")) << report.toStdString();
    EXPECT_FALSE(report.contains("ZAV Driver Version Unknown")) << report.toStdString();
}

// The program's own start: the window shows with the top bar and the disk
// page; once drawn it gets the other pages, the charts and its connections,
// and then works as a whole build does.
TEST_F(WindowTest, StartedWindowShowsFirstThenBecomesWhole)
{
    w.reset();
    auto started = std::make_unique<MainWindow>(false, false, nullptr, MainWindow::Startup::AfterFirstPaint);
    EXPECT_NE(started->results(0), nullptr);
    EXPECT_EQ(started->results(1), nullptr);
    EXPECT_EQ(started->chartView(0, true), nullptr);
    benchtest::processUntil([] { return false; }, 100);
    EXPECT_EQ(started->results(1), nullptr) << "nothing more is built before the window is shown";
    started->show();
    ASSERT_TRUE(benchtest::processUntil([&] { return started->results(2) != nullptr; }, 5000));
    EXPECT_NE(started->chartView(0, true), nullptr);
    EXPECT_NE(started->reportText(), nullptr);
    EXPECT_EQ(started->currentPage(), 0);
    EXPECT_EQ(started->sidebarColumn(0)->count(), 5);
    // The page buttons act once the window is whole.
    QTest::mousePress(started->pageButton(2), Qt::LeftButton);
    EXPECT_EQ(started->currentPage(), 2);
    EXPECT_EQ(started->sidebarColumn(2)->count(), 7);
    QTest::mousePress(started->pageButton(1), Qt::LeftButton);
    EXPECT_EQ(started->currentPage(), 1);
    EXPECT_EQ(started->sidebarColumn(1)->count(), 4);
}
