// The main window builds the setup panes on their pages and hands them the
// window's shared objects.
#include "devicepanel/panes/FormatPane.h"
#include "devicepanel/panes/VideoSetupPane.h"
#include "devicepanel/tests/SetupPaneTestSupport.h"

namespace {
class SetupPaneWindowTest : public dptest::WindowTest
{
};
} // namespace

TEST_F(SetupPaneWindowTest, SetupPanesOnTheirPages)
{
    MainWindow window(0);
    EXPECT_NE(qobject_cast<FormatPane*>(window.pane(MainWindow::kTabFormat)), nullptr);
    EXPECT_NE(qobject_cast<VideoSetupPane*>(window.pane(MainWindow::kTabVideoSetup)), nullptr);
    auto* format = qobject_cast<FormatPane*>(window.pane(MainWindow::kTabFormat));
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->settings(), &window.deviceSettings());
    EXPECT_EQ(format->state(), &window.deviceState());
}
