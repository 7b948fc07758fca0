// The hook that runs a window's remaining start-up once the window is on the
// screen: not before it is shown and drawn, once only, and never for a
// window destroyed first.
#include "widgets/ZavAfterFirstPaint.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

bool processFor(int ms, const std::function<bool()> &until = [] { return false; })
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (until())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(5);
    }
    return until();
}

} // namespace

TEST(ZavAfterFirstPaint, RunsOnceAfterTheWindowIsShownAndDrawn)
{
    QWidget window;
    window.resize(200, 100);
    int runs = 0;
    bool exposedWhenRun = false;
    ZavAfterFirstPaint(&window, [&] {
        ++runs;
        exposedWhenRun = window.windowHandle() && window.windowHandle()->isExposed();
    });
    processFor(100);
    EXPECT_EQ(runs, 0) << "not before the window is shown";
    window.show();
    EXPECT_EQ(runs, 0) << "not inside show()";
    ASSERT_TRUE(processFor(3000, [&] { return runs > 0; }));
    EXPECT_TRUE(exposedWhenRun);
    window.hide();
    window.show();
    processFor(700);
    EXPECT_EQ(runs, 1);
}

TEST(ZavAfterFirstPaint, NothingRunsForAWindowDestroyedFirst)
{
    int runs = 0;
    {
        auto window = std::make_unique<QWidget>();
        ZavAfterFirstPaint(window.get(), [&] { ++runs; });
        window->show();
    }
    processFor(700);
    EXPECT_EQ(runs, 0);
}
