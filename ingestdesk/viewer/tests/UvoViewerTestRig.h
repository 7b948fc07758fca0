// Shared rig of the viewer-window tests: the application, a simulated board
// of a chosen model under this test's own shared-memory prefix, the main
// window's three-segment mode switch, a viewer over them whose message boxes
// are scripted, and movies made by ffmpeg.
#pragma once

#include "ViewerTestApp.h"

#include "base/tests/support/ShellCommand.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/engines/state/UvoViewerState.h"
#include "ingestdesk/viewer/UvoModeSettings.h"
#include "ingestdesk/viewer/UvoViewer.h"
#include "media/devices/tests/DeviceTestSupport.h"
#include "media/formats/avi/AviFileFactories.h"
#include "media/formats/movie/MovieFileFactories.h"
#include "widgets/ZavSegmentControl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPair>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace ViewerRigSupport {

inline void settle(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
}

// Runs events until the condition holds or the limit passes.
template <typename F>
bool waitFor(F condition, int limitMs = 15000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Every label text under a widget, for the status strip's texts.
inline QStringList labelTexts(QWidget *root)
{
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

inline bool anyLabelContains(QWidget *root, const QString &part)
{
    for (const QString &text : labelTexts(root))
        if (text.contains(part))
            return true;
    return false;
}

// A movie of `frames` frames at 29.97 made by ffmpeg; false without ffmpeg.
inline bool makeMovie(const std::string &path, int frames, const std::string &size = "320x180")
{
    const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc2=size=" + size +
                            ":rate=30000/1001 -frames:v " + std::to_string(frames) +
                            " -c:v v210 '" + path + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Runs a shell command and answers its output (trailing newlines cut) and,
// through status when asked, its exit code (-1 when it did not run or exit).
inline std::string shellOut(const std::string &cmd, int *status = nullptr)
{
    std::string out = zavtest::RunShell(cmd, status);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// This test program's own path, for the tests that run part of it again in
// a child with another platform or limits.
inline std::string selfPath()
{
    char self[4096] = {};
    return readlink("/proc/self/exe", self, sizeof self - 1) > 0 ? std::string(self) : std::string();
}

} // namespace ViewerRigSupport

// Base fixture: board model from boardConfig() ("" for none).
class ViewerRig : public devtest::Boards
{
protected:
    virtual std::string boardConfig() const { return ""; }
    std::string Config() const override
    {
        const std::string c = boardConfig();
        return c.empty() ? "Tolvan4" : c;
    }

    void SetUp() override
    {
        ViewerTest::ensureApp();
        devtest::Boards::SetUp();
        static bool installed = false;
        if (!installed) {
            installed = true;
            InstallMovieFileFactories();
            InstallAviFileFactories();
        }
        UvoDataSingleton::setCapturing(false);
        UvoDataSingleton::setDeckCaptureActive(false);
        modeSwitch.reset(new ZavSegmentControl);
        modeSwitch->addSegment(QStringLiteral("Capture"));
        modeSwitch->addSegment(QStringLiteral("Playback"));
        modeSwitch->addSegment(QStringLiteral("Edit To Tape"));
    }

    void TearDown() override
    {
        delete viewer;
        viewer = nullptr;
        modeSwitch.reset();
        UvoDataSingleton::setCapturing(false);
        UvoDataSingleton::setDeckCaptureActive(false);
        devtest::Boards::TearDown();
    }

    // Builds the viewer (device 0 when there is a board, else -1).
    template <typename V = UvoViewer>
    V *build(int mode)
    {
        const int device = boardConfig().empty() ? -1 : 0;
        V *made = new V(nullptr, Qt::WindowFlags(), nullptr, modeSwitch.get(), device, mode);
        made->setAttribute(Qt::WA_DeleteOnClose, false);
        made->setMessageHandler([this](const QString &title, const QString &text) {
            messages << qMakePair(title, text);
        });
        viewer = made;
        return made;
    }

    UvoViewerState *state() const { return viewer->viewerState(); }

    std::unique_ptr<ZavSegmentControl> modeSwitch;
    UvoViewer *viewer = nullptr;
    QList<QPair<QString, QString>> messages;
};

class ViewerTolvan : public ViewerRig
{
protected:
    std::string boardConfig() const override { return "Tolvan4 serial=ZT4-0001"; }
};
