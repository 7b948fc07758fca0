// The LUT pane and the LUT graph on a simulated board: LUT types and the
// automatic gamma, gain/offset rows kept in step (Alt snaps back), the
// remembered file list in the program's settings, the enabling per type,
// the not-RGB warning, and the graph drawing the tables the device holds
// (pixels probed at the points computed from the register contents).
#include <QApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <fstream>

#include "devicepanel/panes/LutGraphPane.h"
#include "devicepanel/panes/LutPane.h"
#include "devicepanel/tests/SetupPaneTestSupport.h"
#include "devicepanel/widgets/ZavSlider.h"
#include "sdk/include/VRDRegisterNames.h"
#include "widgets/ZavComboBox.h"
#include "widgets/ZavPushButton.h"

namespace {

constexpr uint32_t kTolvan4 = 0x10518400;

// Answers the modal dialogs the pane opens: message boxes are recorded and
// closed, the open-file dialog gets the queued file (or is cancelled).
class DialogAnswerer : public QObject
{
public:
    DialogAnswerer()
    {
        connect(&mTimer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                texts.append(box->text());
                box->done(QMessageBox::Ok);
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                if (!dialogDirectory.isEmpty())
                    dialog->setDirectory(dialogDirectory);
                if (file.isEmpty()) {
                    dialog->reject();
                } else {
                    dialog->selectFile(file);
                    QMetaObject::invokeMethod(dialog, "accept");
                }
            }
        });
        mTimer.start(10);
    }
    QStringList texts;
    QString file;
    QString dialogDirectory;

private:
    QTimer mTimer;
};

class LutPaneTest : public dptest::SetupPaneTest
{
protected:
    std::string Boards() const override { return "Tolvan4 serial=LT1"; }
    void SetUp() override
    {
        dptest::SetupPaneTest::SetUp();
        qRegisterMetaType<uint64_t>("uint64_t");
        qRegisterMetaType<DpMessage>("DpMessage");
        QSettings().clear();
    }
    // A LUT text file of three columns (red, green, blue) per line.
    std::string LutFile(const std::string& name, int redScale)
    {
        const std::string path = mRoot + "/" + name;
        std::ofstream out(path);
        for (int i = 0; i < 1024; ++i)
            out << (i * redScale / 4) << " " << i << " " << i << "\n";
        return path;
    }
};

uint32_t LutWord(CVRDVidProc* card, uint32_t reg)
{
    uint32_t v = 0;
    card->ReadRegister(reg, v);
    return v;
}

// Entry i of colour c (0 red) as the device's LUT registers hold it.
int DeviceEntry(CVRDVidProc* card, int c, int i)
{
    const uint32_t word = LutWord(card, 512u * uint32_t(c + 1) + uint32_t(i / 2));
    return int(i % 2 ? (word >> 22) & 0x3FF : (word >> 6) & 0x3FF);
}

} // namespace

TEST_F(LutPaneTest, TypesGammaAndEnabling)
{
    dptest::PaneHost window(kTolvan4);
    auto* pane = Pane<LutPane>(window, MainWindow::kTabLut);
    ASSERT_NE(pane, nullptr);
    DeviceSettings& ds = window.deviceSettings();
    ASSERT_NE(ds.ColorCorrection(), nullptr);
    EXPECT_EQ(Datas(pane->typeList()), (QList<int>{7, 2, 3, 4, 0, 1, 6}));
    EXPECT_EQ(pane->typeList()->currentData().toInt(), 7); // the default type shown
    QSignalSpy spy(pane, &BasePane::BroadcastMessage);

    // "Linear" while the automatic gamma is on turns it off; "Auto" brings
    // back the stored automatic choice.
    ds.SetGammaModeUi(2);
    ds.SetGammaMode(2);
    ASSERT_TRUE(Choose(pane->typeList(), 2));
    EXPECT_EQ(Reg(window, kVRegGammaMode), 0u);
    EXPECT_EQ(Stored("User LUT Type"), "2");
    EXPECT_EQ(Reg(window, kVRegLoadedCurveType), 1u); // tables loaded
    ASSERT_GE(spy.count(), 1);
    EXPECT_EQ(spy.last().at(0).value<DpMessage>(), kMsgLutChanged);
    ASSERT_TRUE(Choose(pane->typeList(), 7));
    EXPECT_EQ(Reg(window, kVRegGammaMode), 2u);

    struct Case
    {
        int type;
        bool rows;
        bool files;
    } cases[] = {{1, true, false}, {0, true, false}, {6, false, true}, {2, false, false}, {3, false, false},
                 {7, false, false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Choose(pane->typeList(), c.type));
        for (int colour = 0; colour < 3; ++colour) {
            EXPECT_EQ(pane->gainSlider(colour)->isEnabled(), c.rows) << c.type;
            EXPECT_EQ(pane->offsetSpinBox(colour)->isEnabled(), c.rows) << c.type;
        }
        EXPECT_EQ(pane->resetButton()->isEnabled(), c.rows) << c.type;
        EXPECT_EQ(pane->fileList()->isEnabled(), c.files) << c.type;
        EXPECT_EQ(pane->addButton()->isEnabled(), c.files) << c.type;
    }

    // A non-zero gamma mode shows and stores "Auto" at the next update.
    ASSERT_TRUE(Choose(pane->typeList(), 0));
    ds.SetGammaMode(1);
    pane->update(0);
    EXPECT_EQ(Stored("User LUT Type"), "7");
    EXPECT_EQ(pane->typeList()->currentData().toInt(), 7);
    // An out-of-range stored type becomes "Auto".
    ds.SetUserLutType(12);
    pane->update(0);
    EXPECT_EQ(Stored("User LUT Type"), "7");

    // "Frame buffer not RGB": shown under "Linear" with YCbCr, hidden under "Auto".
    window.state().frameBuffer1Format = 0;
    ds.SetGammaMode(0);
    ds.SetUserLutType(2);
    pane->update(0);
    EXPECT_FALSE(pane->notRgbLabel()->isHidden());
    window.state().frameBuffer1Format = VRD_FBF_10BIT_RGB;
    pane->update(0);
    EXPECT_TRUE(pane->notRgbLabel()->isHidden());
    window.state().frameBuffer1Format = 0;
    ds.SetUserLutType(7);
    pane->update(0);
    EXPECT_TRUE(pane->notRgbLabel()->isHidden());
}

TEST_F(LutPaneTest, GainAndOffsetRows)
{
    dptest::PaneHost window(kTolvan4);
    auto* pane = Pane<LutPane>(window, MainWindow::kTabLut);
    ASSERT_NE(pane, nullptr);
    DeviceSettings& ds = window.deviceSettings();
    ASSERT_TRUE(Choose(pane->typeList(), 0)); // User Linear
    CVRDVidProc* card = ds.Card();

    // Typing 1.23 moves the slider to 123 and stores 1.23.
    pane->gainSpinBox(0)->setValue(1.23);
    EXPECT_EQ(pane->gainSlider(0)->value(), 123);
    EXPECT_NEAR(ds.GetUserLutGainRed(false), 1.23, 1e-6);
    EXPECT_EQ(pane->gainSpinBox(0)->decimals(), 2);
    EXPECT_FALSE(pane->gainSpinBox(0)->styleSheet().isEmpty());

    // Offsets: slider and spin box in step, the device's tables follow.
    pane->offsetSlider(1)->setValue(-50);
    EXPECT_EQ(pane->offsetSpinBox(1)->value(), -50);
    EXPECT_EQ(Stored("User LUT Offset Green"), "-50");
    pane->gainSlider(2)->setValue(50);
    EXPECT_DOUBLE_EQ(pane->gainSpinBox(2)->value(), 0.5);
    QCoreApplication::processEvents(); // the download runs once per event-loop turn
    // Linear gain/offset: blue at half gain reads about half of green+50.
    EXPECT_NEAR(DeviceEntry(card, 2, 800), 400, 2);
    EXPECT_NEAR(DeviceEntry(card, 1, 800), 750, 2);

    // Holding Alt while the red gain slider moves snaps the row back.
    QWidget* top = pane->window();
    top->show();
    QTest::keyPress(pane->gainSlider(0), Qt::Key_Alt, Qt::AltModifier);
    ASSERT_TRUE(QGuiApplication::keyboardModifiers() & Qt::AltModifier);
    pane->gainSlider(0)->setValue(150);
    QTest::keyRelease(pane->gainSlider(0), Qt::Key_Alt, Qt::NoModifier);
    EXPECT_EQ(pane->gainSlider(0)->value(), 100);
    EXPECT_DOUBLE_EQ(pane->gainSpinBox(0)->value(), 1.0);
    EXPECT_NEAR(ds.GetUserLutGainRed(false), 1.0, 1e-6);
    EXPECT_TRUE(pane->gainSpinBox(0)->styleSheet().isEmpty());

    // "Reset" puts every row back to its default.
    pane->offsetSpinBox(0)->setValue(20);
    pane->resetButton()->click();
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(pane->gainSlider(c)->value(), 100);
        EXPECT_EQ(pane->offsetSlider(c)->value(), 0);
    }
    EXPECT_EQ(Stored("User LUT Offset Green"), "0");
    QCoreApplication::processEvents();
    EXPECT_EQ(DeviceEntry(card, 0, 700), 700);

    // Another process stores a gain: the row follows at the next update
    // unless its spin box has the keyboard focus.
    ASSERT_TRUE(OtherProcess(kTolvan4, [](DeviceSettings& other) {
        other.SetUserLutGainBlue(2.5);
        other.SetUserLutOffsetRed(-7);
    }));
    pane->update(0);
    EXPECT_EQ(pane->gainSlider(2)->value(), 250);
    EXPECT_EQ(pane->offsetSpinBox(0)->value(), -7);
    QApplication::setActiveWindow(top);
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    pane->gainSpinBox(2)->setFocus();
    QTest::qWait(10);
    ASSERT_TRUE(pane->gainSpinBox(2)->hasFocus());
    ds.SetUserLutGainBlue(3.0);
    pane->update(0);
    EXPECT_EQ(pane->gainSlider(2)->value(), 250);
}

TEST_F(LutPaneTest, DownloadTimeOfOneSliderStep)
{
    // One slider step stores a value and loads 3 x 1,024 entries into every
    // bank the format uses; a drag delivers one step per event-loop turn, so
    // the step must stay well below a frame (measured, the bound is loose).
    dptest::PaneHost window(kTolvan4);
    auto* pane = Pane<LutPane>(window, MainWindow::kTabLut);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(Choose(pane->typeList(), 1)); // the film curve: the costliest tables
    QCoreApplication::processEvents();
    const int before = DeviceEntry(window.deviceSettings().Card(), 0, 900);
    QSignalSpy spy(pane, &BasePane::BroadcastMessage);
    QElapsedTimer timer;
    timer.start();
    const int steps = 40;
    for (int v = 0; v < steps; ++v)
        pane->gainSlider(0)->setValue(60 + v);
    const double perStep = double(timer.nsecsElapsed()) / steps / 1e6;
    // The steps of one event-loop turn end in one download and announcement.
    EXPECT_EQ(spy.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_NEAR(window.deviceSettings().GetUserLutGainRed(false), 0.99, 1e-6);
    EXPECT_NE(DeviceEntry(window.deviceSettings().Card(), 0, 900), before);
    QElapsedTimer download;
    download.start();
    for (int i = 0; i < steps; ++i)
        window.deviceSettings().DownloadUserLut(nullptr);
    const double perDownload = double(download.nsecsElapsed()) / steps / 1e6;
    std::printf("LUT slider step (store only) %.3f ms; one table download %.3f ms\n", perStep, perDownload);
    EXPECT_LT(perStep, 250.0);
}

TEST_F(LutPaneTest, RememberedFileList)
{
    dptest::PaneHost window(kTolvan4);
    auto* pane = Pane<LutPane>(window, MainWindow::kTabLut);
    ASSERT_NE(pane, nullptr);
    DeviceSettings& ds = window.deviceSettings();
    ASSERT_TRUE(Choose(pane->typeList(), 6));
    DialogAnswerer answer;

    // Empty list: "Clear Files" and "-" only beep.
    ASSERT_EQ(pane->fileList()->count(), 2);
    emit pane->fileList()->activated(1);
    pane->removeButton()->click();
    EXPECT_EQ(pane->beepCount(), 2);

    // A cancelled dialog only remembers its directory.
    answer.dialogDirectory = QString::fromStdString(mRoot);
    pane->addButton()->click();
    EXPECT_EQ(QSettings().value(QStringLiteral("LastLUTDirectoryPath")).toString(), QString::fromStdString(mRoot));
    EXPECT_TRUE(pane->lutFiles().isEmpty());

    // Nine files: the first drops out; each added file is selected and loaded.
    for (int i = 0; i < 9; ++i) {
        answer.file = QString::fromStdString(LutFile("lut" + std::to_string(i) + ".txt", i == 8 ? 2 : 4));
        pane->addButton()->click();
    }
    ASSERT_EQ(pane->lutFiles().size(), 8);
    EXPECT_TRUE(pane->lutFiles().first().endsWith(QStringLiteral("lut1.txt")));
    EXPECT_EQ(pane->fileList()->currentText(), QStringLiteral("lut8.txt"));
    EXPECT_EQ(Stored("User LUT File Index"), "7");
    EXPECT_EQ(DeviceEntry(ds.Card(), 0, 600), 300); // lut8: red at half
    EXPECT_EQ(DeviceEntry(ds.Card(), 1, 600), 600);
    QSettings settings;
    EXPECT_EQ(settings.beginReadArray(QStringLiteral("LutPane/LUTFiles")), 8);
    settings.setArrayIndex(7);
    EXPECT_TRUE(settings.value(QStringLiteral("LutPane/LUTFiles")).toString().endsWith(QStringLiteral("lut8.txt")));
    settings.endArray();

    // An already listed file is neither added nor selected.
    answer.file = QString::fromStdString(mRoot + "/lut3.txt");
    pane->fileList()->setCurrentIndex(0);
    pane->addButton()->click();
    EXPECT_EQ(pane->lutFiles().size(), 8);
    EXPECT_EQ(Stored("User LUT File Index"), "7");

    // "-" removes the current file and selects the one now at its place.
    pane->fileList()->setCurrentIndex(2);
    pane->removeButton()->click();
    EXPECT_EQ(pane->lutFiles().size(), 7);
    EXPECT_EQ(Stored("User LUT File Index"), "2");
    EXPECT_TRUE(pane->lutFiles().at(2).endsWith(QStringLiteral("lut4.txt")));

    // The list comes back from the settings at the next InitUi.
    pane->InitUi();
    EXPECT_EQ(pane->lutFiles().size(), 7);
    EXPECT_EQ(pane->fileList()->count(), 9);

    // "Clear Files" empties the list and reports "No File Specified".
    answer.texts.clear();
    emit pane->fileList()->activated(pane->fileList()->count() - 1);
    EXPECT_TRUE(pane->lutFiles().isEmpty());
    EXPECT_EQ(pane->fileList()->count(), 2);
    EXPECT_EQ(Stored("User LUT File Index"), "-1");
    EXPECT_TRUE(answer.texts.contains(QStringLiteral("No File Specified")));
    EXPECT_EQ(DeviceEntry(ds.Card(), 0, 600), 600); // identity tables
}

// ---- The LUT graph ---------------------------------------------------------------------------

namespace {

QColor Probe(const QImage& image, const QPoint& p)
{
    // The curves are 1 px wide and antialiased: the strongest pixel of a
    // 3x3 neighbourhood decides.
    QColor best = image.pixelColor(p);
    int score = -1;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor c = image.pixelColor(p + QPoint(dx, dy));
            const int s = std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
            if (s > score) {
                score = s;
                best = c;
            }
        }
    return best;
}

} // namespace

TEST_F(LutPaneTest, GraphDrawsTheDeviceTables)
{
    dptest::PaneHost window(kTolvan4);
    DeviceSettings& ds = window.deviceSettings();
    LutGraphPane graph(nullptr, &window.state(), &window.info(), &ds);
    graph.resize(540, 210);
    graph.show();
    graph.InitUi();
    EXPECT_EQ(graph.outerRect(), QRect(QPoint(140, 10), QPoint(399, 209)));
    EXPECT_EQ(graph.plotRect(), QRect(QPoint(179, 60), QPoint(349, 184)));
    EXPECT_TRUE(graph.narrow());
    // One point per pixel column from x0 to the column of entry 1023.
    EXPECT_EQ(graph.pointCount(), int(1023 * graph.xScale() + 0.5) + 1);

    // Different gains per colour: three coloured curves.
    ds.SetGammaMode(0);
    ds.SetUserLutType(0);
    ds.SetUserLutGainRed(0.5);
    ds.SetUserLutGainGreen(1.0);
    ds.SetUserLutGainBlue(0.25);
    ASSERT_TRUE(ds.DownloadUserLut(nullptr));
    graph.message(kMsgLutChanged, 0);
    EXPECT_FALSE(graph.tablesEqual());
    CVRDVidProc* card = ds.Card();
    for (int c = 0; c < 3; ++c)
        for (int i : {0, 255, 600, 1023})
            EXPECT_EQ(graph.table(c, i), DeviceEntry(card, c, i)) << c << " " << i;
    const QImage image = graph.grab().toImage();
    const QRect plot = graph.plotRect();
    auto at = [&](int c, int i) {
        return QPoint(int(i * graph.xScale() + 0.5 + plot.left()),
                      int(plot.bottom() - (graph.table(c, i) * graph.yScale() + 0.5)));
    };
    const QColor red = Probe(image, at(0, 900));
    EXPECT_GT(red.red(), 150);
    EXPECT_LT(red.green(), 120);
    const QColor green = Probe(image, at(1, 700));
    EXPECT_GT(green.green(), 150);
    EXPECT_LT(green.red(), 120);
    const QColor blue = Probe(image, at(2, 900));
    EXPECT_GT(blue.blue(), 150);
    EXPECT_LT(blue.green(), 140);

    // Identical tables of a fixed type: the one curve they make shows red,
    // green and blue in turn, and the legend keeps its colours (a grey curve
    // and legend read as "no colour" to the user).
    ds.SetUserLutType(4); // full range squeezed to SMPTE
    ASSERT_TRUE(ds.DownloadUserLut(nullptr));
    const int before = graph.repaintRequests();
    graph.update(0); // the periodic check finds the change
    EXPECT_EQ(graph.repaintRequests(), before + 1);
    EXPECT_TRUE(graph.tablesEqual());
    const QImage equal = graph.grab().toImage();
    int reds = 0, greens = 0, blues = 0;
    for (int i = 300; i < 1000; i += 2) {
        const QColor c = Probe(equal, at(0, i));
        reds += c.red() > 150 && c.green() < 120 && c.blue() < 120;
        greens += c.green() > 150 && c.red() < 120 && c.blue() < 120;
        blues += c.blue() > 150 && c.red() < 140 && c.green() < 140;
    }
    EXPECT_GT(reds, 10);
    EXPECT_GT(greens, 10);
    EXPECT_GT(blues, 10);
    const QColor legendRed = Probe(equal, QPoint(plot.left() + 25, plot.top() - 13));
    EXPECT_GT(legendRed.red(), 150);
    EXPECT_LT(legendRed.green(), 120);
    // Nothing changed: no repaint requested.
    graph.update(0);
    EXPECT_EQ(graph.repaintRequests(), before + 1);

    // A bank switch by another program shows within one status update.
    ASSERT_TRUE(OtherProcess(kTolvan4, [](DeviceSettings& other) { other.Card()->WriteRegister(68, 1, 1u << 16, 16); }));
    graph.update(0);
    EXPECT_EQ(graph.bank(), 1);
    EXPECT_EQ(graph.repaintRequests(), before + 2);

    // Hidden, the graph reads nothing; shown again it catches up.
    graph.hide();
    ds.SetUserLutType(2);
    ASSERT_TRUE(ds.DownloadUserLut(nullptr));
    graph.update(0);
    graph.message(kMsgLutChanged, 0);
    EXPECT_EQ(DeviceEntry(card, 0, 1000), 1000);
    EXPECT_NE(graph.table(0, 1000), 1000.0);
    graph.show();
    graph.update(0);
    EXPECT_EQ(graph.table(0, 1000), 1000.0);

    // A taller graph gets ticks every 128.
    graph.resize(700, 358);
    graph.InitUi();
    EXPECT_FALSE(graph.narrow());
}
