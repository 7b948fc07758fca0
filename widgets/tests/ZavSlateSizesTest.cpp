// The sizes the slate sheet fixes for the widgets it styles, measured on the
// widgets themselves once polished.
#include "WidgetsTestApp.h"

#include "widgets/ZavComboBox.h"
#include "widgets/ZavPushButton.h"
#include "widgets/ZavSegmentControl.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Measures widgets inside a shown window, so the numbers include both the style sheet and the
// layout. Each case holds a function that makes the widget, and the loop calls it once a holder
// exists to take the widget over. This template builds such functions for widgets that need an
// object name, and sets the name before the widget is first shown and polished. The returned
// function keeps only the pointer, so the name must outlive it, as a string literal does.
template <typename W>
std::function<QWidget *()> named(const char *name)
{
    return [name] {
        auto *w = new W;
        w->setObjectName(QLatin1String(name));
        return w;
    };
}

}  // namespace

TEST(ZavSlateSizes, FixedHeightsAndSquares)
{
    struct Case {
        const char *what;
        std::function<QWidget *()> make;
        int minHeight, maxHeight;  // inclusive range of the laid-out height
        int width;                 // 0: not fixed
    };
    // Equal limits demand an exact height; only the push button has a range, 24 to 28.
    const Case cases[] = {
        {"push button, at least 24", [] { return new ZavPushButton(QStringLiteral("OK")); }, 24, 28, 0},
        {"combo box", [] { return new ZavComboBox; }, 20, 20, 0},
        {"line edit", [] { return new QLineEdit; }, 22, 22, 0},
        {"spin box", [] { return new QSpinBox; }, 22, 22, 0},
        {"radio button", [] { return new QRadioButton(QStringLiteral("r")); }, 22, 22, 0},
        {"slider", [] { return new QSlider(Qt::Horizontal); }, 36, 36, 0},
        {"progress bar", [] { return new QProgressBar; }, 15, 15, 0},
        {"horizontal scroll bar", [] { return new QScrollBar(Qt::Horizontal); }, 18, 18, 0},
        {"transport button", named<ZavPushButton>("playButton"), 30, 30, 30},
        {"record button", named<ZavPushButton>("recordButton"), 30, 30, 30},
        {"plus button", named<ZavPushButton>("plusButton"), 18, 18, 18},
        {"disclosure button", named<ZavPushButton>("disclosureButton"), 16, 16, 16},
        {"search frame", named<QFrame>("searchFrame"), 42, 42, 0},
        {"icon strip", named<QFrame>("iconStripFrame"), 35, 35, 0},
        {"segment", [] {
             // The control starts empty, so it needs a segment before there is a button to
             // measure.
             auto *c = new ZavSegmentControl(nullptr, 60);
             c->addSegment(QStringLiteral("a"));
             return c;
         }, 20, 20, 0},
    };
    for (const Case &c : cases) {
        QWidget holder;
        auto *layout = new QVBoxLayout(&holder);
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout makes the holder the parent of this widget, so it is deleted with the holder
        // at the end of each pass.
        QWidget *w = c.make();
        // The alignment keeps the widget at its own size. Without it the layout could stretch it
        // across the 300 px of the holder, and the width checks would measure the holder.
        layout->addWidget(w, 0, Qt::AlignLeft | Qt::AlignTop);
        layout->addStretch();
        holder.resize(300, 200);
        holder.show();
        // Carries out the pending layout at once, so the sizes are final without running the event
        // loop.
        holder.layout()->activate();
        EXPECT_GE(w->height(), c.minHeight) << c.what;
        EXPECT_LE(w->height(), c.maxHeight) << c.what;
        if (c.width) {
            EXPECT_EQ(w->width(), c.width) << c.what;
        }
    }
}

TEST(ZavSlateSizes, RemoteSwitchIndicator)
{
    // The remote check box is drawn by its 30 x 15 images: a checked one shows
    // the amber knob at the right.
    QCheckBox box;
    // The name is set before the box is shown, so it is in place when the style is applied.
    box.setObjectName(QStringLiteral("remoteCheckbox"));
    box.setChecked(true);
    box.show();
    const QImage img = box.grab().toImage();
    ASSERT_GE(img.height(), 15);
    bool amber = false;
    // Searches columns 15 to 29, the right half of the 30 px indicator. One pixel with strong red
    // and green and little blue is enough: (255, 190, 0) counts, a light grey does not.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 15; x < 30; ++x) {
            const QColor c = img.pixelColor(x, y);
            amber = amber || (c.red() > 200 && c.green() > 160 && c.blue() < 60);
        }
    EXPECT_TRUE(amber);
}
