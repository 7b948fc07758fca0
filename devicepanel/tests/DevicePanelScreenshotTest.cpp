// devicepanel as a desktop shows it: under Xvfb with a window manager, in the
// program's own style, on simulated boards. Every page of a board that is
// offered every page, the main window of two boards (with its device
// chooser), and the diagram of three board families, are read back
// from X and checked for cut and overlapping text: no label runs past its
// box, no list is narrower than its longest item, no diagram label stands on
// a connector, no control lies over another; the secondary format list is
// filled and the information pane shows the SDK's real version. With
// ZAV_SCREENSHOT_DIR set the pictures are saved there as devicepanel-*.png.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>

#include "devicepanel/diagram/DiagramItem.h"
#include "devicepanel/diagram/DiagramPane.h"
#include "devicepanel/info/InfoPane.h"
#include "devicepanel/tests/SetupPaneTestSupport.h"
#include "sdk/src/VRDVersion.h"
#include "widgets/ZavComboBox.h"
#include "widgets/ZavStyle.h"
#include "widgets/tests/support/ScreenshotSupport.h"

namespace {

// The diagram labels that stand on an input's or output's connector plate
// (the picture less its 7-pixel sides and 4-pixel top and foot; the
// reference's plate ends 28 pixels down).
QStringList LabelsOnConnectors(DiagramPane* diagram)
{
    QStringList found;
    for (DiagramItem* item : diagram->allItems()) {
        if (item->itemType == 0 || item->itemType >= 8 || !item->isVisible())
            continue;
        QRect plate = item->geometry().adjusted(7, 4, -7, -4);
        if (item->itemType == 7)   // the reference's plate ends 28 down, over its "Genlock:"
            plate.setBottom(item->geometry().top() + 27);
        for (DiagramItem* other : diagram->allItems())
            for (QLabel* label : other->labels) {
                if (!label || !label->isVisible() || label->text().isEmpty() || label->parentWidget() != diagram)
                    continue;
                // The text's own extent inside the label's box.
                const QRect box = label->geometry();
                const int width = label->fontMetrics().horizontalAdvance(label->text());
                QRect ink(box.left(), box.top() + (box.height() - label->fontMetrics().height()) / 2, width,
                          label->fontMetrics().height());
                if (label->alignment() & Qt::AlignRight) {
                    ink.moveRight(box.right());
                } else if (label->alignment() & Qt::AlignHCenter) {
                    ink.moveLeft(box.left() + (box.width() - width) / 2);
                }
                if (ink.intersects(plate))
                    found << QStringLiteral("\"%1\" on item %2").arg(label->text()).arg(item->itemType);
            }
    }
    return found;
}

// A board with a converter lists the formats it can convert to.
void ExpectSecondaryFormats(QWidget* pane)
{
    QComboBox* secondary = nullptr;
    for (QComboBox* list : pane->findChildren<QComboBox*>())
        if (list->isVisibleTo(pane) && list->parentWidget() && list->parentWidget()->isVisibleTo(pane) &&
            list->parentWidget()->property("title").toString().contains(QStringLiteral("Secondary")))
            secondary = list;
    if (!secondary)
        return;   // no converter: no secondary group
    EXPECT_GT(secondary->count(), 0);
    EXPECT_TRUE(secondary->isEnabled());
}

void UseProgramStyle()
{
    if (qobject_cast<ZavStyle*>(QApplication::style()))
        return;
    auto* style = new ZavStyle(ZavStyle::Slate);
    QApplication::setStyle(style);
    QApplication::setPalette(style->standardPalette());
    // The sheet main.cpp adds to the style's.
    qApp->setStyleSheet(style->styleSheet() +
                        QStringLiteral("QGroupBox {background: rgb(38,38,38); margin: 17px 0px 0px 0px;}") +
                        QStringLiteral("QStackedWidget {border-image: none; background-color: transparent;}"));
}

// A board model that is offered every page.
class PanelOnX : public dptest::WindowTest
{
protected:
    std::string Boards() const override { return "0x10478350 serial=SS1"; }
    void SetUp() override
    {
        if (!zavshots::inChild())
            GTEST_SKIP() << "runs inside PanelScreenshots.UnderXvfb";
        dptest::WindowTest::SetUp();
        UseProgramStyle();
    }
};

// Two boards: the main window shows its device chooser above the diagram.
class TwoBoardsOnX : public PanelOnX
{
protected:
    std::string Boards() const override { return "Tolvan4 serial=DM1; 0x10478350 serial=DM2"; }
};

// The diagram families of the README: a quad board, an RVI, a Tolvan 3G.
struct DiagramBoard
{
    const char* config;
    const char* name;
};

// Test names carry the family, not the record's bytes.
void PrintTo(const DiagramBoard& board, std::ostream* os)
{
    *os << board.name;
}

class DiagramsOnX : public dptest::WindowTest, public ::testing::WithParamInterface<DiagramBoard>
{
protected:
    std::string Boards() const override { return GetParam().config; }
    void SetUp() override
    {
        if (!zavshots::inChild())
            GTEST_SKIP() << "runs inside PanelScreenshots.UnderXvfb";
        dptest::WindowTest::SetUp();
        UseProgramStyle();
    }
};

} // namespace

TEST(PanelScreenshots, UnderXvfb)
{
    ZAV_NEED_TOOLS("xvfb-run", "openbox", "xprop");
    int status = 0;
    const std::string out = zavshots::runUnderXvfb("PanelOnX.*:TwoBoardsOnX.*:Families/DiagramsOnX.*", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 5 tests"), std::string::npos) << out;
}

TEST_F(PanelOnX, EveryPageWholeAndUncut)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    MainWindow window(0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    zavshots::settle();
    zavshots::waitForFrame(&window);
    EXPECT_GT(window.frameGeometry().height(), window.geometry().height())
        << "no window frame " << window.frameGeometry().height() << " " << window.geometry().height();
    // The LUT page shows a film curve with a different gain per colour.
    DeviceSettings& ds = window.deviceSettings();
    ds.SetGammaMode(0);
    ds.SetUserLutType(1);
    ds.SetUserLutGainRed(1.6);
    ds.SetUserLutGainGreen(1.0);
    ds.SetUserLutGainBlue(0.6);
    ds.DownloadUserLut(nullptr);
    window.pane(MainWindow::kTabLut)->InitUi();
    const struct
    {
        int page;
        const char* name;
    } pages[] = {{MainWindow::kTabControl, "control"},     {MainWindow::kTabFormat, "format"},
                 {MainWindow::kTabInput, "input"},         {MainWindow::kTabSdiOut, "sdiout"},
                 {MainWindow::kTabHdmi, "hdmi"},           {MainWindow::kTabAnalogOut, "analogout"},
                 {MainWindow::kTabVideoSetup, "videosetup"}, {MainWindow::kTabAudioSetup, "audiosetup"},
                 {MainWindow::kTabConversion, "conversion"}, {MainWindow::kTabDsKeyer, "dskeyer"},
                 {MainWindow::kTabLut, "lut"},             {MainWindow::kTabTimecode, "timecode"},
                 {MainWindow::kTabPresets, "presets"},     {MainWindow::kTabFirmware, "firmware"},
                 {MainWindow::kTabInfo, "info"}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.name);
        if (!window.visiblePanes().contains(p.page))
            continue;  // the model does not offer it
        window.SelectListItem(p.page);
        window.UpdateStatus(2);
        zavshots::settle(300);
        BasePane* pane = window.pane(p.page);
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(zavshots::cutTexts(pane).join(QLatin1Char('\n')).toStdString(), "");
        EXPECT_EQ(zavshots::overlaps(pane).join(QLatin1Char('\n')).toStdString(), "");
        EXPECT_EQ(LabelsOnConnectors(window.diagram()).join(QLatin1Char('\n')).toStdString(), "");
        const QImage picture = zavshots::onScreen(&window);
        EXPECT_GT(zavshots::busyShare(picture), 0.05);
        EXPECT_TRUE(zavshots::save(picture, QStringLiteral("devicepanel-%1.png").arg(QLatin1String(p.name))));
        if (p.page == MainWindow::kTabFormat)
            ExpectSecondaryFormats(pane);
        if (p.page == MainWindow::kTabInfo) {
            const QTextEdit* text = pane->findChild<QTextEdit*>();
            ASSERT_NE(text, nullptr);
            EXPECT_TRUE(text->toPlainText().contains(QString::fromStdString(GetVersionString(false))));
            EXPECT_FALSE(text->toPlainText().contains(QStringLiteral("0.0.0")));
        }
    }
}

// The program's first view with two boards: the chooser names the first
// board as the lists do ("Tolvan4 - 0"), whole, over the diagram of its board.
TEST_F(TwoBoardsOnX, MainWindowWithTheDeviceChooser)
{
    MainWindow window(0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    zavshots::waitForFrame(&window);
    window.SelectListItem(MainWindow::kTabControl);
    window.UpdateStatus(2);
    zavshots::settle(300);
    ZavComboBox* chooser = window.deviceCombo();
    ASSERT_TRUE(chooser->isVisible());
    ASSERT_EQ(chooser->count(), 2);
    EXPECT_EQ(chooser->currentText(), QStringLiteral("Tolvan4 - 0"));
    EXPECT_EQ(zavshots::cutTexts(&window).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(zavshots::overlaps(window.pane(MainWindow::kTabControl)).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(LabelsOnConnectors(window.diagram()).join(QLatin1Char('\n')).toStdString(), "");
    const QImage picture = zavshots::onScreen(&window);
    EXPECT_GT(zavshots::busyShare(picture), 0.05);
    EXPECT_TRUE(zavshots::save(picture, QStringLiteral("devicepanel-main.png")));
}

TEST_P(DiagramsOnX, DiagramLabelsBesideTheirConnectors)
{
    const DiagramBoard b = GetParam();
    MainWindow window(0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    zavshots::waitForFrame(&window);
    window.UpdateStatus(2);
    zavshots::settle(300);
    DiagramPane* diagram = window.diagram();
    ASSERT_TRUE(diagram->isBuilt());
    EXPECT_EQ(LabelsOnConnectors(diagram).join(QLatin1Char('\n')).toStdString(), "");
    const QImage picture = zavshots::onScreen(diagram, false);
    EXPECT_GT(zavshots::busyShare(picture), 0.05);
    EXPECT_TRUE(zavshots::save(picture, QStringLiteral("devicepanel-diagram-%1.png").arg(QLatin1String(b.name))));
    if (window.visiblePanes().contains(MainWindow::kTabFormat)) {
        window.SelectListItem(MainWindow::kTabFormat);
        window.UpdateStatus(2);
        zavshots::settle(300);
        ExpectSecondaryFormats(window.pane(MainWindow::kTabFormat));
        EXPECT_EQ(zavshots::cutTexts(window.pane(MainWindow::kTabFormat)).join(QLatin1Char('\n')).toStdString(), "");
    }
    // The input page: with an analog input (RVI) its list reads "Component (SMPTE)" whole.
    window.SelectListItem(MainWindow::kTabInput);
    window.UpdateStatus(2);
    zavshots::settle(300);
    EXPECT_EQ(zavshots::cutTexts(window.pane(MainWindow::kTabInput)).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(zavshots::overlaps(window.pane(MainWindow::kTabInput)).join(QLatin1Char('\n')).toStdString(), "");
    if (QLatin1String(b.name) == QLatin1String("rvi")) {
        bool component = false;
        for (QComboBox* list : window.pane(MainWindow::kTabInput)->findChildren<QComboBox*>())
            component = component || (list->isVisible() && list->findText(QStringLiteral("Component (SMPTE)")) >= 0);
        EXPECT_TRUE(component);
        EXPECT_TRUE(zavshots::save(zavshots::onScreen(&window), QStringLiteral("devicepanel-input-analog.png")));
        // Its analog output page (the Ondra 4K above has none).
        ASSERT_TRUE(window.visiblePanes().contains(MainWindow::kTabAnalogOut));
        window.SelectListItem(MainWindow::kTabAnalogOut);
        window.UpdateStatus(2);
        zavshots::settle(300);
        EXPECT_EQ(zavshots::cutTexts(window.pane(MainWindow::kTabAnalogOut)).join(QLatin1Char('\n')).toStdString(), "");
        EXPECT_EQ(zavshots::overlaps(window.pane(MainWindow::kTabAnalogOut)).join(QLatin1Char('\n')).toStdString(), "");
        EXPECT_TRUE(zavshots::save(zavshots::onScreen(&window), QStringLiteral("devicepanel-analogout.png")));
    }
}

INSTANTIATE_TEST_SUITE_P(Families, DiagramsOnX,
                         ::testing::Values(DiagramBoard{"0x10518400 serial=DQ1", "quad"},
                                           DiagramBoard{"0x10266400 serial=DR1", "rvi"},
                                           DiagramBoard{"0x10294700 serial=DT1", "t3g"}),
                         [](const ::testing::TestParamInfo<DiagramBoard>& info) {
                             return std::string(info.param.name);
                         });
