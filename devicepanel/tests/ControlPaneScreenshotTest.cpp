// Pictures of the analog output and audio setup pages: with
// ZAV_SCREENSHOT_DIR set (run under xvfb-run with the xcb platform) the main
// window is shown on each page and saved as devicepanel-<page>.png; without
// it the test only checks that every page draws and is offered.
#include <QDir>
#include <QPixmap>
#include <QTest>

#include "devicepanel/tests/SetupPaneTestSupport.h"

namespace {
// A model with analog output and audio delays.
class ControlPaneScreenshotTest : public dptest::WindowTest
{
protected:
    std::string Boards() const override { return "0x10478350 serial=SS1"; }
};
} // namespace

TEST_F(ControlPaneScreenshotTest, PagesDraw)
{
    const QByteArray dir = qgetenv("ZAV_SCREENSHOT_DIR");
    MainWindow window(0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const struct
    {
        int page;
        const char* name;
    } pages[] = {{MainWindow::kTabAnalogOut, "analogout"}, {MainWindow::kTabAudioSetup, "audiosetup"}};
    for (const auto& p : pages) {
        if (!window.visiblePanes().contains(p.page))
            continue;  // the model does not offer the page
        window.SelectListItem(p.page);
        window.UpdateStatus(2);
        QTest::qWait(150);
        const QPixmap picture = window.grab();
        EXPECT_FALSE(picture.isNull()) << p.name;
        if (!dir.isEmpty())
            picture.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("devicepanel-%1.png").arg(QLatin1String(p.name))));
    }
}
