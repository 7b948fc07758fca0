// Every setup page of the main window draws, and the LUT graph takes the
// diagram's place on the LUT page only. The pictures of these pages for
// docs/ come from PanelScreenshots (under a window manager), so this test
// saves none: two tests writing the same file would race.
#include <QPixmap>
#include <QTest>

#include "devicepanel/panes/LutGraphPane.h"
#include "devicepanel/tests/SetupPaneTestSupport.h"

namespace {
// A model that is offered every setup page.
class SetupPaneScreenshotTest : public dptest::WindowTest
{
protected:
    std::string Boards() const override { return "0x10478350 serial=SS1"; }
};
} // namespace

TEST_F(SetupPaneScreenshotTest, EveryPageDraws)
{
    MainWindow window(0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const struct
    {
        int page;
        const char* name;
    } pages[] = {{MainWindow::kTabFormat, "format"},   {MainWindow::kTabInput, "input"},
                 {MainWindow::kTabSdiOut, "sdiout"},   {MainWindow::kTabHdmi, "hdmi"},
                 {MainWindow::kTabVideoSetup, "videosetup"}, {MainWindow::kTabLut, "lut"},
                 {MainWindow::kTabTimecode, "timecode"}};
    // The LUT page shows a film curve with a different gain per colour.
    DeviceSettings& ds = window.deviceSettings();
    ds.SetGammaMode(0);
    ds.SetUserLutType(1);
    ds.SetUserLutGainRed(1.6);
    ds.SetUserLutGainGreen(1.0);
    ds.SetUserLutGainBlue(0.6);
    ds.DownloadUserLut(nullptr);
    window.pane(MainWindow::kTabLut)->InitUi(); // the rows enable for the new type
    for (const auto& p : pages) {
        window.SelectListItem(p.page);
        window.UpdateStatus(2);
        QTest::qWait(150);
        const QPixmap picture = window.grab();
        EXPECT_FALSE(picture.isNull()) << p.name;
        EXPECT_TRUE(window.visiblePanes().contains(p.page)) << p.name;
        // The LUT graph takes the diagram's place on the LUT page only.
        EXPECT_EQ(window.lutGraph()->isVisible(), p.page == MainWindow::kTabLut) << p.name;
    }
}
