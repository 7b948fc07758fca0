// Pictures of the control, analog output and audio setup pages: with
// ZAV_SCREENSHOT_DIR set (run under xvfb-run with the xcb platform) the main
// window is shown on each page and saved as devicepanel-<page>.png; without
// it the test only checks that every page draws and is offered.
#include <QDir>
#include <QPixmap>
#include <QTest>

#include "devicepanel/tests/SetupPaneTestSupport.h"

namespace {
// A model with audio delays.
class ControlPaneScreenshotTest : public dptest::WindowTest
{
protected:
    std::string Boards() const override { return "0x10478350 serial=SS1"; }
};
// A model with an analog video output and a format converter.
class AnalogOutScreenshotTest : public ControlPaneScreenshotTest
{
protected:
    std::string Boards() const override { return "0x10294700 serial=SS3"; }
};

void ShowPages(std::initializer_list<std::pair<int, const char*>> pages, bool mustOffer)
{
    const QByteArray dir = qgetenv("ZAV_SCREENSHOT_DIR");
    MainWindow window(0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const auto& p : pages) {
        if (!window.visiblePanes().contains(p.first)) {
            EXPECT_FALSE(mustOffer) << p.second;
            continue;  // the model does not offer the page
        }
        window.SelectListItem(p.first);
        window.UpdateStatus(2);
        QTest::qWait(150);
        const QPixmap picture = window.grab();
        EXPECT_FALSE(picture.isNull()) << p.second;
        if (!dir.isEmpty())
            picture.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("devicepanel-%1.png").arg(QLatin1String(p.second))));
    }
}
} // namespace

TEST_F(AnalogOutScreenshotTest, AnalogOutPageDraws)
{
    ShowPages({{MainWindow::kTabAnalogOut, "analogout"}}, true);
}

TEST_F(ControlPaneScreenshotTest, AudioSetupPageDraws)
{
    ShowPages({{MainWindow::kTabAudioSetup, "audiosetup"}}, true);
}

TEST_F(ControlPaneScreenshotTest, ControlPageDraws)
{
    ShowPages({{MainWindow::kTabControl, "control"}}, true);
}
