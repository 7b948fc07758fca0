// The control, analog output and audio setup pages: the chosen page is the
// one shown, its picture carries its controls (not a flat fill), and none of
// its controls lies outside the window. Their pictures for docs/ come from
// PanelScreenshots (under a window manager); this test saves none.
#include <QImage>
#include <QSet>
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
        ASSERT_FALSE(picture.isNull()) << p.second;
        BasePane* pane = window.pane(p.first);
        ASSERT_NE(pane, nullptr) << p.second;
        EXPECT_EQ(window.currentPaneIndex(), p.first) << p.second;
        EXPECT_TRUE(pane->isVisible()) << p.second;
        const QRect area(pane->mapTo(&window, QPoint(0, 0)), pane->size());
        const QImage image = picture.toImage();
        const qreal scale = image.width() / qreal(window.width());
        QSet<QRgb> colours;
        for (int y = area.top(); y <= area.bottom(); y += 2)
            for (int x = area.left(); x <= area.right(); x += 2)
                colours.insert(image.pixel(int(x * scale), int(y * scale)));
        EXPECT_GT(colours.size(), 16) << p.second << ": the page draws as a flat fill";
        int shown = 0;
        for (QWidget* w : pane->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->width() == 0)
                continue;
            ++shown;
            const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
            EXPECT_TRUE(window.rect().contains(r))
                << p.second << ": " << w->metaObject()->className() << " " << w->objectName().toStdString()
                << " lies outside the window";
        }
        EXPECT_GT(shown, 3) << p.second << ": the page shows no controls";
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
