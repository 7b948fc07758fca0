// Draws the capture setup panel and the batch capture dialog under the slate
// sheet into the test output folder (docs/ keeps a copy), and checks that
// they drew something: names in the fields, rows in the table.
#include "CaptureQtSupport.h"

#include "ingestdesk/bin/capture/UvoBatchCapture.h"
#include "ingestdesk/bin/capture/UvoCaptureSetup.h"
#include "ingestdesk/engines/state/UvoEdlModel.h"
#include "media/core/RynDataEdl.h"
#include "widgets/ZavStyle.h"

#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QSet>

#include <gtest/gtest.h>

using namespace capturetest;

namespace {

// Samples every third pixel in both directions and counts the distinct colours. A widget that
// painted nothing but one background gives 1, so the tests ask for more than 8.
int colourCount(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

TEST(CaptureScreenshots, PanelAndBatchDialogDraw)
{
    // The settings are cleared and filled before the panel is made, because it reads them in its
    // constructor.
    freshSettings();
    put("capture/file_name", "Interview");
    put("capture/reel_name", "A001");
    put("capture/take_name", "03");
    put("prefs/capture_path", "/media/capture/");
    ZavStyle::initResources();
    const QString sheet = ZavStyle(ZavStyle::Slate).styleSheet();

    UvoCaptureSetup panel(nullptr, nullptr);
    panel.setStyleSheet(sheet);
    panel.resize(420, 190);
    panel.show();
    // File name, reel and take are joined with underscores. The scene was never set and leaves no
    // gap or double underscore.
    EXPECT_EQ(panel.clipNameField()->text(), QStringLiteral("Interview_A001_03.mov"));
    const QImage panelImage = panel.grab().toImage();
    EXPECT_TRUE(panelImage.save(QStringLiteral(ZAV_TEST_OUT "/ingestdesk-capture-setup.png")));
    EXPECT_GT(colourCount(panelImage), 8);

    auto *edl = new RynDataEdl;
    const char *tapes[] = {"TAPE_A", "TAPE_B", "TAPE_A", "TAPE_B", "TAPE_B"};
    for (unsigned r = 0; r < 5; ++r) {
        // Row r numbers its clip from 1 and its minutes from 0: r = 2 gives Interview_A003 on
        // TAPE_A, from 01:02:10:00 to 01:02:12:00.
        const RynPath name(QStringLiteral("Interview_A00%1").arg(r + 1).toUtf8().constData());
        const RynPath tape(tapes[r]);
        const RynPath in(QStringLiteral("01:0%1:10:00").arg(r).toUtf8().constData());
        const RynPath out(QStringLiteral("01:0%1:12:00").arg(r).toUtf8().constData());
        edl->SetTypePathN(RynDataEdl::kClipName, &name, r);
        edl->SetTypePathN(RynDataEdl::kReel, &tape, r);
        edl->SetTypePathN(RynDataEdl::kSourceIn, &in, r);
        edl->SetTypePathN(RynDataEdl::kSourceOut, &out, r);
    }
    UvoBatchCapture dialog(edl, nullptr, nullptr);
    dialog.setStyleSheet(sheet);
    dialog.show();
    // One table row for each of the five events, although they come from only two tapes.
    EXPECT_EQ(dialog.model()->rowCount(), 5);
    const QImage dialogImage = dialog.grab().toImage();
    // The test never resizes the dialog, so this is the size it gives itself.
    EXPECT_EQ(dialogImage.size(), QSize(700, 300));
    EXPECT_TRUE(dialogImage.save(QStringLiteral(ZAV_TEST_OUT "/ingestdesk-batch-capture.png")));
    EXPECT_GT(colourCount(dialogImage), 8);
    dialog.hide();
    panel.hide();
}

}  // namespace
