// The main window builds the setup panes on their pages and hands them the
// window's shared objects.
#include "devicepanel/panes/FormatPane.h"
#include "devicepanel/panes/HdmiPane.h"
#include "devicepanel/panes/InputPane.h"
#include "devicepanel/panes/LutPane.h"
#include "devicepanel/panes/SdiOutPane.h"
#include "devicepanel/panes/TimecodePane.h"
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
    EXPECT_NE(qobject_cast<InputPane*>(window.pane(MainWindow::kTabInput)), nullptr);
    EXPECT_NE(qobject_cast<SdiOutPane*>(window.pane(MainWindow::kTabSdiOut)), nullptr);
    EXPECT_NE(qobject_cast<HdmiPane*>(window.pane(MainWindow::kTabHdmi)), nullptr);
    EXPECT_NE(qobject_cast<VideoSetupPane*>(window.pane(MainWindow::kTabVideoSetup)), nullptr);
    EXPECT_NE(qobject_cast<LutPane*>(window.pane(MainWindow::kTabLut)), nullptr);
    EXPECT_NE(qobject_cast<TimecodePane*>(window.pane(MainWindow::kTabTimecode)), nullptr);
    auto* format = qobject_cast<FormatPane*>(window.pane(MainWindow::kTabFormat));
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->settings(), &window.deviceSettings());
    EXPECT_EQ(format->state(), &window.deviceState());
    // Every page shown once, as a user clicking through the list would.
    for (int index : window.visiblePanes()) {
        window.SelectListItem(index);
        window.UpdateStatus(2);
    }
}
