// The viewer window shows true figures and keeps its texts whole: the audio
// meters' channel numbers and the scale's "60" mark are inside the visible
// part of the mode settings at every window size, in every mode; edit to
// tape shows the loaded clip's rate and the deck's, and no made-up duration
// without a clip.
#include "UvoViewerTestRig.h"
#include "base/tests/support/OutsideTools.h"

#include "ingestdesk/viewer/UvoAudioChannelGroup.h"
#include "ingestdesk/viewer/UvoAudioMeter.h"
#include "ingestdesk/viewer/UvoDashboard.h"
#include "widgets/UvoTimeCodeEdit.h"
#include "widgets/ZavStyle.h"

#include <QApplication>
#include <QTest>

using namespace ViewerRigSupport;

namespace {

// Whether every pixel of rect (in widget co-ordinates) can be seen.
bool wholeOnScreen(QWidget *widget, const QRect &rect)
{
    return widget->visibleRegion().contains(rect) || widget->visibleRegion().intersected(rect) == QRegion(rect);
}

} // namespace

TEST_F(ViewerTolvan, AudioMeterNumbersAndScaleStayWholeAtEveryWindowSize)
{
    // In the program's own sheet (its group boxes take room of their own).
    const QString before = qApp->styleSheet();
    ZavStyle slate(ZavStyle::Slate);
    qApp->setStyleSheet(slate.styleSheet());
    build(0);
    UvoModeSettings *pane = viewer->modeSettings();
    UvoAudioChannelGroup *group = pane->channelGroup();
    ASSERT_GT(group->channelCount(), 0);
    QWidget *strip = pane->findChild<QWidget *>(QStringLiteral("iconStripFrame"));
    ASSERT_NE(strip, nullptr);
    for (int mode : {0, 1, 2}) {
        viewer->setMode(mode);
        for (const QSize &size : {QSize(700, 620), QSize(1000, 800), QSize(1400, 1000)}) {
            SCOPED_TRACE(QStringLiteral("mode %1, %2x%3").arg(mode).arg(size.width()).arg(size.height()).toStdString());
            viewer->resize(size);
            viewer->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
            settle(10);
            // The whole group: scale (with its "60" at the foot) and meters,
            // above the status strip, which would paint over them.
            EXPECT_TRUE(wholeOnScreen(group, group->rect()))
                << group->visibleRegion().boundingRect().height() << " of " << group->height();
            if (pane->metersWidget()->isVisible()) {
                const int foot = group->mapTo(pane, QPoint(0, group->height() - 1)).y();
                EXPECT_LT(foot, strip->mapTo(pane, QPoint(0, 0)).y());
                EXPECT_LE(foot, pane->contentsRect().bottom());
            }
            for (int i = 0; i < group->channelCount(); ++i) {
                UvoAudioMeter *meter = group->meter(i);
                // The channel number's row, under the 156-pixel bar.
                QFont numberFont = meter->font();
                numberFont.setPointSize(7);
                const QRect number(0, 156 + 5, meter->width(), QFontMetrics(numberFont).height());
                EXPECT_LE(number.bottom(), meter->height() - 1) << i;
                EXPECT_TRUE(wholeOnScreen(meter, number)) << i;
            }
        }
    }
    qApp->setStyleSheet(before);
}

TEST_F(ViewerTolvan, EditToTapeShowsTheClipAndDeckRatesAndNoDurationWithoutAClip)
{
    const std::string movie = dir_ + "/ett.mov";
    ZAV_NEED_TOOLS("ffmpeg");
    ASSERT_TRUE(makeMovie(movie, 90)) << "ffmpeg could not make the clip";
    build(2);
    ASSERT_EQ(viewer->mode(), 2);
    UvoModeSettings *settings = viewer->modeSettings();
    // No clip: nothing lasts, and there is no clip rate to show.
    EXPECT_EQ(viewer->dashboard()->durationField()->text(), QStringLiteral("00:00:00:00"));
    EXPECT_EQ(settings->clipRateField()->text(), QString());

    // A clip chosen in the bin for edit to tape: both rates at once.
    viewer->changedEditInfo(UvoEditInfo(3, 1, UVO::AudioVideo, 2, movie, 0, 89, 0, 89, false,
                                        ZAVTimeBase(30000, 1001)));
    settle(10);
    EXPECT_EQ(settings->clipRateField()->text(), QStringLiteral("29.97 NDF"));
    EXPECT_FALSE(settings->deckRateField()->text().isEmpty());
    EXPECT_EQ(viewer->dashboard()->durationField()->text(), QStringLiteral("00:00:03:00"));

    // Back through another mode: the rates are shown again for the clip.
    viewer->setMode(1);
    settings->setClipRateText(QString());
    settings->setDeckRateText(QString());
    viewer->setMode(2);
    settle(10);
    EXPECT_EQ(settings->clipRateField()->text(), QStringLiteral("29.97 NDF"));
    EXPECT_FALSE(settings->deckRateField()->text().isEmpty());
}
