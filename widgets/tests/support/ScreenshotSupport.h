// The programs' screenshot tests: each runs its window tests again in a child
// under Xvfb with a small window manager (scripts/lib/with-window-manager.sh),
// so the windows get title bars and frames as on a desktop, reads back what X
// shows, and writes the pictures into ZAV_SCREENSHOT_DIR when it is set
// (docs/ keeps them). The other tests of a program run offscreen.
#pragma once

#include "base/tests/support/OutsideTools.h"
#include "base/tests/support/ShellCommand.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QTextDocument>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace zavshots {

constexpr const char kChildVariable[] = "ZAV_SCREENSHOT_CHILD";

// True in the child that runs under Xvfb.
inline bool inChild()
{
    return std::getenv(kChildVariable) != nullptr;
}

// The project's scripts/lib/with-window-manager.sh, found from the test's
// own folder upwards.
inline std::string windowManagerScript()
{
    QDir dir(QString::fromLatin1(ZAV_TEST_DIR));
    do {
        const QString script = dir.filePath(QStringLiteral("scripts/lib/with-window-manager.sh"));
        if (QFileInfo::exists(script))
            return script.toStdString();
    } while (dir.cdUp());
    return std::string();
}

// Runs this test program's tests of `filter` in a child under Xvfb and the
// window manager; the child's output (its exit code in *status).
inline std::string runUnderXvfb(const std::string &filter, int *status)
{
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        *status = -1;
        return "cannot find this program";
    }
    // Leaks are checked by the offscreen runs; the X libraries keep objects
    // until exit that would fail this one.
    const std::string cmd = std::string("xvfb-run -a -s '-screen 0 1600x1000x24' bash '") + windowManagerScript() +
                            "' env QT_QPA_PLATFORM=xcb " + kChildVariable +
                            "=1 ASAN_OPTIONS=detect_leaks=0 '" + self + "' --gtest_filter='" + filter + "' 2>&1";
    return zavtest::RunShell(cmd, status);
}

// What X shows of a window: with `frame`, the window manager's title bar and
// border too (read from the screen), else the window's own area.
inline QImage onScreen(QWidget *window, bool frame = true)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || !window)
        return QImage();
    const QRect r = frame ? window->frameGeometry() : QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    return screen->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Saves a picture under ZAV_SCREENSHOT_DIR (nothing when unset); false when
// it was asked for and could not be written.
inline bool save(const QImage &image, const QString &name)
{
    const QByteArray dir = qgetenv("ZAV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return true;
    return !image.isNull() && image.save(QDir(QString::fromLocal8Bit(dir)).filePath(name));
}

// Lets the window manager place and frame a window and the window paint.
inline void settle(int ms = 400)
{
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + ms;
    while (QDateTime::currentMSecsSinceEpoch() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Waits (up to 30 s: the test runs beside others, on a machine that may be
// loaded far past its processors) until the window manager has framed the
// window; it ends as soon as the frame is there.
inline void waitForFrame(QWidget *window)
{
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + 30000;
    while (window->frameGeometry().height() <= window->geometry().height() &&
           QDateTime::currentMSecsSinceEpoch() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    settle(200);
}

// The share of pixels that differ from the picture's most common colour: a
// blank window (or a black screen) has almost none.
inline double busyShare(const QImage &image)
{
    if (image.isNull())
        return 0.0;
    const QRgb first = image.pixel(image.width() / 2, image.height() / 2);
    long differing = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            differing += image.pixel(x, y) != first;
    return double(differing) / double(((image.width() + 1) / 2) * ((image.height() + 1) / 2));
}

// The text widgets under `root` whose text does not fit their box.
inline QStringList cutTexts(QWidget *root)
{
    QStringList cut;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || label->wordWrap() || label->text().isEmpty() ||
            label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text()) || !label->pixmap(Qt::ReturnByValue).isNull())
            continue;
        const int need = label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->margin() +
                         std::max(0, label->indent());
        if (need > label->contentsRect().width())
            cut << QStringLiteral("label \"%1\" needs %2, has %3").arg(label->text()).arg(need).arg(label->contentsRect().width());
    }
    for (QComboBox* list : root->findChildren<QComboBox*>()) {
        if (!list->isVisibleTo(root))
            continue;
        int widest = 0;
        QString longest;
        for (int i = 0; i < list->count(); ++i) {
            const int w = list->fontMetrics().horizontalAdvance(list->itemText(i));
            if (w > widest) {
                widest = w;
                longest = list->itemText(i);
            }
        }
        // The text area: the list less its frame, padding and arrow.
        QStyleOptionComboBox option;
        option.initFrom(list);
        const QRect text = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
        if (widest > text.width())
            cut << QStringLiteral("list item \"%1\" needs %2, has %3").arg(longest).arg(widest).arg(text.width());
    }
    return cut;
}

// Pairs of visible controls under `root` that lie on one another.
inline QStringList overlaps(QWidget *root)
{
    QList<QWidget*> controls;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                             qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractButton*>(w);
        if (control && w->isVisibleTo(root) && !qobject_cast<QLabel*>(w->parentWidget()) &&
            !qobject_cast<QAbstractSpinBox*>(w->parentWidget()) && !qobject_cast<QComboBox*>(w->parentWidget()))
            controls << w;
    }
    QStringList found;
    for (int i = 0; i < controls.size(); ++i)
        for (int j = i + 1; j < controls.size(); ++j) {
            QWidget* a = controls[i];
            QWidget* b = controls[j];
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            const QRect ra(a->mapTo(root, QPoint(0, 0)), a->size());
            const QRect rb(b->mapTo(root, QPoint(0, 0)), b->size());
            // Labels with nothing to show overlap nothing.
            auto empty = [](QWidget* w) {
                auto* l = qobject_cast<QLabel*>(w);
                return l && l->text().isEmpty() && l->pixmap(Qt::ReturnByValue).isNull();
            };
            // Boxes whose edges touch by a pixel or two (the spare margin of a
            // radio button or spin box frame) put no text on text.
            const QRect both = ra.intersected(rb);
            if (both.width() > 2 && both.height() > 2 && !empty(a) && !empty(b))
                found << QStringLiteral("%1 \"%2\" and %3 \"%4\" (%5 x %6)")
                             .arg(QLatin1String(a->metaObject()->className()), a->property("text").toString(),
                                  QLatin1String(b->metaObject()->className()), b->property("text").toString())
                             .arg(ra.intersected(rb).width())
                             .arg(ra.intersected(rb).height());
        }
    return found;
}

}  // namespace zavshots
