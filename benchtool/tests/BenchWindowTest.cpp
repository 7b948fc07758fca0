// The window half of benchtool on the offscreen platform: per-direction test
// data, dials, sidebar elements, dialogs, the report and its PDF (read back
// with pdftotext and pdfimages: its columns, and each chart on the page of
// its figures), and disk and device tests started from the window on the
// simulated board.
#include "BenchTestSupport.h"

#include "benchtool/core/TestConfig.h"
#include "benchtool/gui/GraphPopup.h"
#include "benchtool/gui/ImageButton.h"
#include "benchtool/gui/MainWindow.h"
#include "benchtool/gui/Overlay.h"
#include "benchtool/gui/ProgressDlg.h"
#include "benchtool/gui/Reporter.h"
#include "benchtool/gui/Results.h"
#include "benchtool/gui/SettingsDialog.h"
#include "benchtool/gui/SidebarElement.h"
#include "benchtool/gui/SystemInfo.h"
#include "benchtool/gui/ZQLineSeries.h"
#include "benchtool/gui/testData.h"
#include "benchtool/gui/Control.h"

#include "devicepanel/settings/DeviceSettings.h"
#include "sdk/include/VRDDeviceInfo.h"
#include "sdk/tests/SimBoardFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QListWidget>
#include <QRadioButton>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QtCharts/QChart>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>


// ---- testData -------------------------------------------------------------------

TEST(BenchTestData, SamplesGiveRateAverageMinimumAndMaximum)
{
    benchtest::ensureApp();
    struct Case {
        unsigned bytes;
        int micros;
        float rate;
        int fps;
    } cases[] = {
        {4194304, 40000, 100.0f, 25},  // 4 MB in 40 ms
        {4194304, 20000, 200.0f, 50},
        {1048576, 1000, 1000.0f, 1000},
        {4096, 0, 3906.25f, 1000000}, // below the clock: counted as 1 µs
    };
    for (const Case &c : cases) {
        testData d;
        d.init(10, c.bytes, Qt::red, Qt::green, 1);
        d.addSample(0, c.micros);
        SCOPED_TRACE(c.micros);
        EXPECT_TRUE(std::isfinite(d.average));
        EXPECT_NEAR(d.average, c.rate, c.rate * 1e-5);
        EXPECT_EQ(d.maximum, qint32(c.rate));
        EXPECT_EQ(d.minimum, qint32(c.rate));
        EXPECT_EQ(d.averageFps(), c.fps);
        EXPECT_NEAR(d.rateSeries[0]->at(0).y(), c.rate, c.rate * 1e-5);
    }
}

TEST(BenchTestData, RunsAlternateSetsAndFrameCountReplacesSeries)
{
    benchtest::ensureApp();
    testData d;
    d.init(4, 4194304, Qt::red, Qt::green, 2);
    ZQLineSeries *first = d.rateSeries[0];
    EXPECT_EQ(first->count(), 4);
    EXPECT_EQ(first->kind, 2);
    d.addSample(0, 40000);
    d.addSample(1, 20000);
    EXPECT_NEAR(d.average, 133.333f, 0.01); // two 4 MB frames in 60 ms
    EXPECT_EQ(d.minimum, 100);
    EXPECT_EQ(d.maximum, 200);
    d.addSample(7, 10); // out of range: only the last index moves
    EXPECT_EQ(d.lastIndex, 7);
    EXPECT_EQ(d.maximum, 200);
    d.toggleSet();
    d.init(4, 4194304, Qt::red, Qt::green, 2);
    EXPECT_EQ(d.rateSeries[0], first); // same frame count: same series
    QtCharts::QChart chart;
    chart.addSeries(first);
    d.init(6, 4194304, Qt::red, Qt::green, 2);
    EXPECT_NE(d.rateSeries[0], nullptr);
    EXPECT_TRUE(chart.series().isEmpty()); // the old series left the chart before deletion
    EXPECT_EQ(d.rateSeries[1]->count(), 6);
    // Frames per second recorded in the run's own mode.
    d.displayMode = dmFramesPerSec;
    d.currentSet = 1;
    d.addSample(0, 40000);
    EXPECT_DOUBLE_EQ(d.rateSeries[1]->at(0).y(), 25.0);
}

// A write run whose last frame carries the flush to the disk: nine 4 MB
// frames in 2 ms each, the tenth in 200 ms. The finished run's average line
// is the run's average, total bytes over total time, at every frame (a
// running average stands at 2000 MB/s for nine frames of ten).
TEST(BenchTestData, FinishedRunsAverageLineIsBytesOverTime)
{
    benchtest::ensureApp();
    for (eDisplayMode mode : {dmMBPerSec, dmFramesPerSec}) {
        SCOPED_TRACE(int(mode));
        testData d;
        d.init(10, 4194304, Qt::red, Qt::green, 1);
        d.displayMode = mode;
        qint64 micros = 0;
        for (int i = 0; i < 10; ++i) {
            const int t = i < 9 ? 2000 : 200000;
            micros += t;
            d.addSample(i, t);
        }
        d.finishRun();
        const double megabytes = 10.0 * 4194304 / 1048576.0;
        const double bytesOverTime = megabytes / (double(micros) / 1e6);
        const double expected = mode == dmMBPerSec ? bytesOverTime : std::floor(bytesOverTime / 4.0);
        ASSERT_EQ(d.averageSeries[0]->count(), 10);
        for (int i = 0; i < 10; ++i)
            EXPECT_NEAR(d.averageSeries[0]->at(i).y(), expected, expected * 1e-4) << i;
        // The dial and the report read the same figure.
        EXPECT_NEAR(d.average, bytesOverTime, bytesOverTime * 1e-4);
    }
}

// ---- dials and elements --------------------------------------------------------------

TEST(BenchWidgets, DialNumbersAndRingAngles)
{
    benchtest::ensureApp();
    const struct {
        int value, offset;
    } offsets[] = {{7, 25}, {42, 47}, {512, 70}, {2048, 95}, {12345, 95}, {-4, 25}, {0, 25}};
    for (auto o : offsets)
        EXPECT_EQ(Overlay::numberOffset(o.value), o.offset) << o.value;

    Results r(QPixmap(), QPixmap(), QPixmap(), QPixmap(), Qt::blue, Qt::yellow);
    r.setFrameCount(1000);
    r.setLeftProgress(500);
    EXPECT_EQ(r.leftOverlay()->lastAngle(), 180);
    r.setLeftProgress(999);
    EXPECT_EQ(r.leftOverlay()->lastAngle(), 360);
    r.setLeftProgress(10); // never shrinks but by clearing
    EXPECT_EQ(r.leftOverlay()->lastAngle(), 360);
    r.setFrameCount(1000);
    EXPECT_EQ(r.leftOverlay()->lastAngle(), 0);
    r.setFrameCount(1); // no last index to divide by
    r.setRightProgress(0);
    EXPECT_EQ(r.rightOverlay()->lastAngle(), 0);

    QSignalSpy modes(&r, &Results::sig_displayMode);
    r.setValues(512, 42, 7, 2);
    QTest::mouseClick(r.control()->framesButton(), Qt::LeftButton);
    EXPECT_TRUE(r.leftOverlay()->showFrames());
    EXPECT_EQ(r.leftOverlay()->shownValue(), 42);
    QTest::mouseClick(r.control()->mbButton(), Qt::LeftButton);
    EXPECT_EQ(r.leftOverlay()->shownValue(), 512);
    ASSERT_EQ(modes.size(), 2);
    EXPECT_EQ(modes[0][0].value<eDisplayMode>(), dmFramesPerSec);
}

// A dial's number stands whole inside its ring: one to three digits at their
// own offsets, four and five digits (1,190 or 11,903 MB/s of a fast disk)
// in smaller type rather than cut by the ring.
TEST(BenchWidgets, DialNumbersStayInsideTheRing)
{
    benchtest::ensureApp();
    Overlay overlay(QColor(0, 157, 220));
    for (int value : {7, 42, 512, 1190, 2048, 11903, 99999}) {
        SCOPED_TRACE(value);
        overlay.setValues(0, value);
        const QRect ink = overlay.numberRect(value);
        const QPoint c = overlay.centre();
        for (const QPoint &corner : {ink.topLeft(), ink.topRight(), ink.bottomLeft(), ink.bottomRight()}) {
            const QPoint d = corner - c;
            EXPECT_LE(d.x() * d.x() + d.y() * d.y(), Overlay::kInnerRadius * Overlay::kInnerRadius)
                << corner.x() << "," << corner.y();
        }
        // What is painted: every white pixel inside the ring, and the digits there.
        // Drawn over black, without the window background.
        QImage shot(overlay.size(), QImage::Format_RGB32);
        shot.fill(Qt::black);
        overlay.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        int white = 0, outside = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor px = shot.pixelColor(x, y);
                if (px.red() < 200 || px.green() < 200 || px.blue() < 200)
                    continue;
                ++white;
                const int dx = x - c.x(), dy = y - c.y();
                outside += dx * dx + dy * dy > Overlay::kInnerRadius * Overlay::kInnerRadius;
            }
        EXPECT_GT(white, 100);
        EXPECT_EQ(outside, 0);
        if (value < 1000) {   // the numbers that fit keep their places
            EXPECT_LE(std::abs(ink.left() - (c.x() - Overlay::numberOffset(value))), 12);
        }
    }
}

TEST(BenchWidgets, SidebarElementSelection)
{
    benchtest::ensureApp();
    SidebarElement e(QPixmap(), elCodecType);
    e.addItem(QStringLiteral("A"), QStringLiteral("a"));
    e.addItem(QStringLiteral("B"), QStringLiteral("b"));
    e.addItem(QStringLiteral("C"), 3);
    QSignalSpy selected(&e, &SidebarElement::sig_itemSelected);
    e.selectItem(QStringLiteral("b")); // current row changes: twice
    EXPECT_EQ(selected.size(), 2);
    e.selectItem(QStringLiteral("b")); // already current: once
    EXPECT_EQ(selected.size(), 3);
    e.selectItem(QStringLiteral("zzz")); // no such value: nothing
    EXPECT_EQ(selected.size(), 3);
    EXPECT_EQ(e.list()->item(1)->checkState(), Qt::Checked);
    e.selectItem(3);
    EXPECT_EQ(e.list()->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(e.itemData(2), QVariant(3));
    EXPECT_FALSE(e.itemData(9).isValid());
    e.hideItem(3);
    EXPECT_TRUE(e.list()->item(2)->isHidden());
    e.showItem(3);
    EXPECT_FALSE(e.list()->item(2)->isHidden());
    selected.clear();
    e.clearItems();
    EXPECT_EQ(selected.size(), 0);
    EXPECT_EQ(e.list()->count(), 0);
    // Open and close by presses; a close request of another element closes it.
    e.expand();
    EXPECT_TRUE(e.isOpen());
    e.slot_close(elCodecType);
    EXPECT_TRUE(e.isOpen());
    e.slot_close(elNone);
    EXPECT_FALSE(e.isOpen());
    EXPECT_EQ(e.sizeHint(), QSize(200, 59));
}

TEST(BenchWidgets, DialogsLeaveClosingToTheirOwner)
{
    benchtest::resetConfig();
    ProgressDlg p;
    p.show();
    QSignalSpy cancels(&p, &ProgressDlg::sig_cancel);
    QTest::keyClick(&p, Qt::Key_Escape);
    QTest::mouseClick(p.cancelBtn, Qt::LeftButton);
    EXPECT_EQ(cancels.size(), 2);
    EXPECT_TRUE(p.isVisible());
    p.setMaximum(240);
    p.setProgress(300); // beyond the range: ignored
    EXPECT_EQ(p.progressBar->value(), 0);
    p.setText(2, QStringLiteral("x"));
    EXPECT_EQ(p.label2->text(), QStringLiteral("x"));

    GraphPopup g;
    g.show();
    QSignalSpy bye(&g, &GraphPopup::byebye);
    QTest::keyClick(&g, Qt::Key_Escape);
    EXPECT_EQ(bye.size(), 1);
    EXPECT_TRUE(g.isVisible());

    TestConfig *c = TestConfig::instance();
    {
        SettingsDialog s;
        EXPECT_TRUE(s.form().r3_unbuffered->isChecked());
        s.form().r1_cont->setChecked(true);
        s.reject();
    }
    EXPECT_FALSE(c->runMode);
    {
        SettingsDialog s;
        s.form().r2_fpf->setChecked(true);
        s.accept();
    }
    EXPECT_TRUE(c->filePerFrame);
    benchtest::resetConfig();
}

// ---- system information -----------------------------------------------------------

TEST(BenchReport, SystemInfoFromFixtureFilesAndMutations)
{
    benchtest::ensureApp();
    const QString root = QString::fromStdString(benchtest::makeTempDir("sysinfo"));
    QDir().mkpath(root + "/proc");
    QDir().mkpath(root + "/etc");
    const QByteArray cpu = "processor\t: 0\nmodel name\t: Test CPU <9000> & Co\nprocessor\t: 1\n";
    const QByteArray mem = "MemTotal:       8388608 kB\nMemAvailable:   2097152 kB\nSwapTotal: 1048576 kB\n"
                           "SwapFree: 524288 kB\nCommitLimit: 5242880 kB\nCommitted_AS: 1048576 kB\n";
    const QByteArray os = "NAME=X\nPRETTY_NAME=\"Test Linux 12 (bookworm)\"\n";
    auto write = [&](const QString &name, const QByteArray &data) {
        QFile f(root + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    write("/proc/cpuinfo", cpu);
    write("/proc/meminfo", mem);
    write("/etc/os-release", os);
    SystemInfo s = SystemInfo::read(root);
    EXPECT_EQ(s.processor, QStringLiteral("Test CPU <9000> & Co"));
    EXPECT_EQ(s.processors, 2u);
    EXPECT_EQ(s.osName, QStringLiteral("Test Linux 12 (bookworm)"));
    const QString lines = s.reportLines();
    EXPECT_TRUE(lines.contains("Host Processor           : Test CPU &lt;9000&gt; &amp; Co<br>"));
    EXPECT_TRUE(lines.contains("Physical Memory Total    : 8192 MB<br>"));
    EXPECT_TRUE(lines.contains("Physical Memory Free     : 2048 MB<br>"));
    EXPECT_TRUE(lines.contains("Memory Used              : 75%<br>"));
    EXPECT_TRUE(lines.contains("Virtual Memory Free      : 4096 MB<br>"));
    // Bounded random mutations of the files never crash the reader.
    QRandomGenerator rng(49);
    for (int round = 0; round < 200; ++round) {
        for (auto [name, base] : {std::pair<QString, QByteArray>{"/proc/cpuinfo", cpu}, {"/proc/meminfo", mem},
                                  {"/etc/os-release", os}}) {
            QByteArray m = base;
            const int edits = 1 + int(rng.bounded(8));
            for (int i = 0; i < edits && !m.isEmpty(); ++i) {
                const int at = int(rng.bounded(m.size()));
                switch (rng.bounded(3)) {
                case 0: m[at] = char(rng.bounded(256)); break;
                case 1: m.truncate(at); break;
                default: m.insert(at, QByteArray(int(rng.bounded(40)), char(rng.bounded(256)))); break;
                }
            }
            write(name, m);
        }
        (void)SystemInfo::read(root).reportLines();
    }
    QFile::remove(root + "/proc/meminfo");
    EXPECT_EQ(SystemInfo::read(root).memTotal, 0u);
}

// ---- report columns and PDF pages ---------------------------------------------------

namespace {

// The pages of a PDF's images, in order (pdfimages -list).
std::vector<int> imagePages(const std::string &pdf)
{
    int status = -1;
    const std::string list = zavtest::RunShell("pdfimages -list '" + pdf + "'", &status);
    std::vector<int> pages;
    std::istringstream lines(list);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int page = 0, number = 0;
        std::string type;
        if (fields >> page >> number >> type && type == "image")
            pages.push_back(page);
    }
    return pages;
}

std::string pageText(const std::string &pdf, int page)
{
    int status = -1;
    const std::string n = std::to_string(page);
    return zavtest::RunShell("pdftotext -layout -f " + n + " -l " + n + " '" + pdf + "' -", &status);
}

} // namespace

// Every label of a device section ends in a colon in one column, "VRD SDK
// Version" included, in the report and in its PDF as pdftotext reads it.
TEST(BenchReport, DeviceSectionColonsInOneColumn)
{
    benchtest::ensureApp();
    Reporter *r = Reporter::instance();
    r->setDeviceInfo(0, VRDDeviceInfo(), DeviceSettings());
    const QString report = r->getReport();
    int labels = 0;
    int column = -1;
    for (const QString &line : report.split(QStringLiteral("<br>"))) {
        for (const char *label : {"Hardware ID", "VideoProc Bit file", "Driver Version", "VRD SDK Version", "PCI Flash"}) {
            if (!line.startsWith(QLatin1String(label)))
                continue;
            ++labels;
            const int colon = line.indexOf(QLatin1String(" : "));
            if (column < 0)
                column = colon;
            EXPECT_EQ(colon, column) << line.toStdString();
        }
    }
    EXPECT_EQ(labels, 5);
    const QString out = QString::fromStdString(benchtest::makeTempDir("columns"));
    r->chooseFolder = [&](QWidget *) { return out; };
    r->ask = [](QWidget *, const QString &, const QString &) { return true; };
    r->inform = [](QWidget *, const QString &, const QString &) {};
    r->finalPauseMs = 0;
    r->saveResults(false, nullptr);
    const std::string pdf = (out + "/" + r->computerName() + ".pdf").toStdString();
    // Where pdftotext finds each line's colon on the page (the words' boxes).
    int status = -1;
    const QString boxes = QString::fromStdString(zavtest::RunShell("pdftotext -bbox '" + pdf + "' -", &status));
    ASSERT_EQ(status, 0);
    const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    QMap<double, QStringList> lineWords;
    QMap<double, double> lineColon;
    for (QRegularExpressionMatchIterator it = word.globalMatch(boxes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const double y = m.captured(2).toDouble();
        lineWords[y] << m.captured(3);
        if (m.captured(3) == QLatin1String(":") && !lineColon.contains(y))
            lineColon[y] = m.captured(1).toDouble();
    }
    QList<double> colons;
    for (auto it = lineWords.cbegin(); it != lineWords.cend(); ++it) {
        const QString line = it.value().join(QLatin1Char(' '));
        for (const char *label : {"Hardware ID", "VideoProc Bit", "Driver Version", "VRD SDK Version", "PCI Flash"})
            if (line.startsWith(QLatin1String(label)) && lineColon.contains(it.key()))
                colons << lineColon.value(it.key());
    }
    ASSERT_GE(colons.size(), 5) << boxes.toStdString();
    for (double x : colons)
        EXPECT_NEAR(x, colons.first(), 0.5) << boxes.toStdString();
}

// In the PDF each chart stands on the page of its figures: the title, the
// frame count and the rates of a result block are on the page pdfimages
// finds its chart on, whatever the charts' heights push where.
TEST(BenchReport, EachChartOnThePageOfItsFigures)
{
    benchtest::ensureApp();
    Reporter *r = Reporter::instance();
    const QString out = QString::fromStdString(benchtest::makeTempDir("pages"));
    r->chooseFolder = [&](QWidget *) { return out; };
    r->ask = [](QWidget *, const QString &, const QString &) { return true; };
    QStringList informed;
    r->inform = [&](QWidget *, const QString &title, const QString &) { informed << title; };
    r->finalPauseMs = 0;
    for (int i = 0; i < 4; ++i)
        r->setDeviceInfo(i, VRDDeviceInfo(), DeviceSettings());
    QDir().mkpath(r->dataFolder());
    int broken = 0;
    for (int height : {120, 240, 360, 480, 600, 720}) {
        SCOPED_TRACE(height);
        for (const char *name : {"/ZAVGraphL.png", "/ZAVGraphR.png"}) {
            QImage chart(600, height, QImage::Format_RGB32);
            chart.fill(QColor(40, 90, 160));
            ASSERT_TRUE(chart.save(r->dataFolder() + QLatin1String(name)));
        }
        r->setCombinedTestInfo(VRDDeviceInfo());
        testData read, write;
        read.lastIndex = 1233;
        read.frameBytes = 8294400;
        read.average = 611.0f;
        read.minimum = 401;
        read.maximum = 977;
        write.lastIndex = 4566;
        write.frameBytes = 8294400;
        write.average = 522.0f;
        write.minimum = 302;
        write.maximum = 866;
        r->addTestResults(true, false, QStringLiteral("Disk Write Test"), write, false);
        r->addTestResults(true, true, QStringLiteral("ZAV Device Read Test"), read, true);
        r->addTestResults(false, false, QStringLiteral("Disk Read Test"), read, true);
        r->addTestResults(false, true, QStringLiteral("ZAV Device Write Test"), write, false);
        r->getReport();
        informed.clear();
        r->saveResults(false, nullptr);
        ASSERT_EQ(informed, QStringList{QStringLiteral("Results Saved")});
        const std::string pdf = (out + "/" + r->computerName() + ".pdf").toStdString();
        const std::vector<int> pages = imagePages(pdf);
        ASSERT_EQ(pages.size(), 2u);
        const struct {
            const char *title;
            const testData &data;
        } blocks[] = {{"ZAV Device Read Test", read}, {"ZAV Device Write Test", write}};
        for (size_t b = 0; b < 2; ++b) {
            const QString page = QString::fromStdString(pageText(pdf, pages[b])).simplified();
            for (const QString &needle :
                 {QString::fromLatin1(blocks[b].title),
                  QStringLiteral("Number of frames = %1").arg(blocks[b].data.lastIndex + 1),
                  QStringLiteral("Maximum rate = %1 MB/Sec").arg(blocks[b].data.maximum)}) {
                const bool there = page.contains(needle);
                broken += there ? 0 : 1;
                EXPECT_TRUE(there) << needle.toStdString() << " not on page " << pages[b] << ":\n"
                                   << page.toStdString();
            }
        }
    }
    EXPECT_EQ(broken, 0);
}

// Qt's font and offscreen plug-ins keep caches for the process's life.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\nleak:libfontconfig.so\n";
}
