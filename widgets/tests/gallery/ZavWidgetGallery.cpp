// Shows every widget of the widget set, and the named looks of the slate
// sheet, in each state under each of the three sheets. With an output folder
// it saves one screenshot per sheet (gallery-grey.png, -dark.png, -slate.png)
// and exits; without, it shows the slate gallery until closed.
#include "widgets/ZavApplication.h"
#include "widgets/ZavCheckBox.h"
#include "widgets/ZavColoredButton.h"
#include "widgets/ZavComboBox.h"
#include "widgets/ZavComboBoxModel.h"
#include "widgets/ZavDoubleSpinBox.h"
#include "widgets/ZavImageWell.h"
#include "widgets/ZavMenu.h"
#include "widgets/ZavPushButton.h"
#include "widgets/ZavSearchEdit.h"
#include "widgets/ZavSegmentControl.h"
#include "widgets/ZavSpinBox.h"
#include "widgets/ZavStyle.h"

#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Widget states shown side by side: normal, checked, disabled.
enum State { Normal, Checked, Disabled };
// Indexed by the State value (Normal is 0, Disabled is 2), so the order here must follow the enum.
const char *const kStateNames[] = {"normal", "checked / current", "disabled"};

// The label has no parent of its own; addWidget hands it to the widget that already carries the
// grid. Its object name is what a sheet can select it by.
QWidget *row(QGridLayout *grid, int r, const QString &title)
{
    auto *label = new QLabel(title);
    label->setObjectName(QStringLiteral("brightText"));
    grid->addWidget(label, r, 0);
    return label;
}

// Non-buttons fail the cast and are only enabled or disabled; buttons are also checked or
// unchecked.
void setState(QWidget *w, State s)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        // This comes before setChecked because Qt ignores a check on a button that is not
        // checkable. A check box keeps its own checkable flag in the normal column, while a plain
        // push button becomes checkable only for Checked.
        b->setCheckable(b->isCheckable() || s == Checked);
        b->setChecked(s == Checked);
    }
    w->setEnabled(s != Disabled);
}

// Builds a table with titles in column 0 and the states in columns 1 to 3. The page is returned
// without a parent; gallery() places it in a layout, which then gives it one.
QWidget *controlsPage()
{
    auto *page = new QGroupBox(QStringLiteral("Controls"));
    auto *grid = new QGridLayout(page);
    grid->setHorizontalSpacing(14);
    for (int s = 0; s < 3; ++s) {
        auto *h = new QLabel(QLatin1String(kStateNames[s]));
        h->setObjectName(QStringLiteral("timecodeHeader"));
        grid->addWidget(h, 0, s + 1);
    }
    // Row 0 holds the state headings, so samples start at 1; add moves this on after each row.
    int r = 1;
    // Calls make once per state, because a widget can sit in only one cell. The state doubles as
    // the column: Disabled is 2 and lands in column 3. Capturing by reference is fine while add is
    // used only inside this function.
    auto add = [&](const QString &title, const std::function<QWidget *(State)> &make) {
        row(grid, r, title);
        for (int s = 0; s < 3; ++s) {
            QWidget *w = make(State(s));
            grid->addWidget(w, r, s + 1);
        }
        ++r;
    };
    add(QStringLiteral("ZavCheckBox"), [](State s) {
        auto *w = new ZavCheckBox(QStringLiteral("Loop playback"));
        setState(w, s);
        return w;
    });
    add(QStringLiteral("QRadioButton"), [](State s) {
        auto *w = new QRadioButton(QStringLiteral("Drop frame"));
        // Radio buttons under one parent exclude each other. Only the middle sample is checked, so
        // joining the others on the page does not clear it.
        w->setChecked(s == Checked);
        w->setEnabled(s != Disabled);
        return w;
    });
    add(QStringLiteral("ZavPushButton"), [](State s) {
        auto *w = new ZavPushButton(QStringLiteral("Apply"));
        setState(w, s);
        return w;
    });
    add(QStringLiteral("ZavColoredButton"), [](State s) {
        auto *w = new ZavColoredButton(QStringLiteral("Colour on check"));
        w->setCheckColorEnabled(true);
        setState(w, s);
        return w;
    });
    add(QStringLiteral("ZavSpinBox"), [](State s) {
        auto *w = new ZavSpinBox;
        // A spin box has no checked state, so the middle column shows another value instead.
        w->setValue(s == Checked ? 42 : 7);
        w->setEnabled(s != Disabled);
        return w;
    });
    add(QStringLiteral("ZavDoubleSpinBox"), [](State s) {
        auto *w = new ZavDoubleSpinBox;
        w->setValue(29.97);
        w->setEnabled(s != Disabled);
        return w;
    });
    add(QStringLiteral("ZavComboBox"), [](State s) {
        auto *w = new ZavComboBox;
        w->addItem(QStringLiteral("PAL"), 1);
        w->addSeparator();
        w->addItem(QStringLiteral("NTSC"), 2);
        // The separator takes row 1, so NTSC is row 2. That it was also added with the value 2 is
        // a coincidence: PAL is row 0 with value 1.
        w->setCurrentIndex(s == Checked ? 2 : 0);
        w->setEnabled(s != Disabled);
        return w;
    });
    add(QStringLiteral("ZavSearchEdit"), [](State s) {
        auto *w = new ZavSearchEdit;
        if (s == Checked)
            w->setText(QStringLiteral("clip 12"));
        w->setEnabled(s != Disabled);
        return w;
    });
    add(QStringLiteral("QSlider"), [](State s) {
        auto *w = new QSlider(Qt::Horizontal);
        w->setValue(40);
        // Set before the widget is first shown, so a sheet rule testing this property matches at
        // the first polish, with no need to polish again.
        w->setProperty("bigThumbMode", s == Checked);
        w->setEnabled(s != Disabled);
        return w;
    });
    add(QStringLiteral("QProgressBar"), [](State s) {
        auto *w = new QProgressBar;
        // 100 is the default maximum of a progress bar, so the middle sample is full.
        w->setValue(s == Checked ? 100 : 60);
        w->setEnabled(s != Disabled);
        return w;
    });
    add(QStringLiteral("ZavImageWell"), [](State s) {
        auto *w = new ZavImageWell;
        // The well is never disabled here; the third column differs by its picture alone, and the
        // first two are alike.
        w->setPixmap(QPixmap(QStringLiteral(":/zavapp/media/slate/%1.png")
                                 .arg(s == Disabled ? QStringLiteral("video-offline") : QStringLiteral("video"))));
        w->setObjectName(QStringLiteral("thumbnailView"));
        return w;
    });
    add(QStringLiteral("remoteCheckbox"), [](State s) {
        auto *w = new ZavCheckBox(QStringLiteral("REMOTE"));
        // Same class as the first row; the object name lets a sheet give it a separate look.
        w->setObjectName(QStringLiteral("remoteCheckbox"));
        setState(w, s);
        return w;
    });
    return page;
}

QWidget *segmentsPage()
{
    auto *page = new QGroupBox(QStringLiteral("Segmented control, menus, lists"));
    auto *v = new QVBoxLayout(page);
    auto *seg = new ZavSegmentControl(nullptr, 110);
    seg->addSegment(QStringLiteral("CAPTURE"));
    seg->addSegment(QStringLiteral("PLAYBACK"));
    seg->addSegment(QStringLiteral("EDIT TO TAPE"), 122);
    seg->setCurrentSegment(1);
    v->addWidget(seg);
    auto *seg2 = new ZavSegmentControl(nullptr, 70);
    seg2->addSegment(QStringLiteral("List"));
    seg2->addSegment(QStringLiteral("Icons"));
    seg2->addSegment(QStringLiteral("Off"));
    seg2->setSegmentEnabled(false, 2);
    v->addWidget(seg2);

    auto *buttons = new QHBoxLayout;
    for (const char *n : {"aboutButton", "configureButton"}) {
        // The first letter picks the caption, so any name added to this list that does not begin
        // with "a" would read "Configure".
        auto *b = new ZavPushButton(QLatin1String(n[0] == 'a' ? "About" : "Configure"));
        b->setObjectName(QLatin1String(n));
        buttons->addWidget(b);
    }
    for (const char *n : {"plusButton", "minusButton"}) {
        // No text is set on these, so what they show depends on the look given to their object
        // name.
        auto *b = new ZavPushButton;
        b->setObjectName(QLatin1String(n));
        buttons->addWidget(b);
    }
    auto *disclosure = new ZavPushButton;
    disclosure->setObjectName(QStringLiteral("disclosureButton"));
    disclosure->setCheckable(true);
    buttons->addWidget(disclosure);
    buttons->addStretch();
    v->addLayout(buttons);

    auto *labels = new QHBoxLayout;
    for (const char *n : {"realBrightText", "brightText", "defaultText", "warningText", "yellowText"}) {
        // The label spells out its own object name, so the picture tells which name gives which
        // look.
        auto *l = new QLabel(QLatin1String(n));
        l->setObjectName(QLatin1String(n));
        labels->addWidget(l);
    }
    v->addLayout(labels);

    // The combo box's popup rows, drawn by its own delegate, shown as a list.
    auto *combo = new ZavComboBox(page);
    // The combo box is a child of the page but in no layout; unless hidden, it would show up over
    // the other widgets along with the page.
    combo->hide();
    combo->addItem(QStringLiteral("- Source -"));
    combo->zavModel()->setRowFlags(0, 0);
    combo->addItem(QStringLiteral("SDI 1"), 1);
    combo->addItem(QStringLiteral("SDI 2"), 2);
    combo->addSeparator();
    combo->addItem(QStringLiteral("HDMI"), 3);
    combo->addItem(QStringLiteral("Analog"), 4);
    // The separator counts as a row: the source line is 0, SDI 1 and 2 are 1 and 2, the separator
    // 3, HDMI 4 and Analog 5. With no item flags a row is neither enabled nor selectable.
    combo->zavModel()->setRowFlags(5, 0);
    combo->setCurrentIndex(2);
    auto *rows = new QListView;
    // A view owns neither its model nor its delegate. Both come from the hidden combo box, which
    // must therefore live as long as the list; the page owns both widgets.
    rows->setModel(combo->model());
    rows->setItemDelegate(combo->itemDelegate());
    rows->setFixedHeight(110);
    auto *lists = new QHBoxLayout;
    lists->addWidget(rows);

    auto *tree = new QTreeWidget;
    tree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Duration")});
    tree->setAlternatingRowColors(true);
    // Only the arrow is drawn. Sorting itself stays off, so the rows keep the order of the genres
    // array.
    tree->header()->setSortIndicator(0, Qt::AscendingOrder);
    tree->header()->setSortIndicatorShown(true);
    const char *const genres[] = {"video", "audio-video", "audio", "edl", "still-image", "unknown-offline"};
    auto *bin = new QTreeWidgetItem(tree, {QStringLiteral("Bin 1"), QString()});
    for (const char *g : genres) {
        auto *item = new QTreeWidgetItem(bin, {QLatin1String(g), QStringLiteral("00:00:10:00")});
        // The genre serves as both the row text and the icon's file name, so a new entry needs a
        // picture of that name.
        item->setIcon(0, QIcon(QStringLiteral(":/zavapp/media/slate/%1.png").arg(QLatin1String(g))));
    }
    tree->expandAll();
    // Child 1 is "audio-video", the second genre, and makes the current row visible in the
    // picture.
    tree->setCurrentItem(bin->child(1));
    tree->setFixedHeight(150);
    lists->addWidget(tree, 1);
    v->addLayout(lists);

    auto *menuRow = new QHBoxLayout;
    auto *menu = new ZavMenu(page);
    menu->addItem(QStringLiteral("1080i 50"), 1);
    menu->addItem(QStringLiteral("1080p 25"), 2);
    menu->addSeparator();
    menu->addItem(QStringLiteral("720p 50"), 3);
    // The 3 fits 720p 50 both as its value and as its row, since the separator takes row 2.
    // Changing the entries could break that match.
    menu->setItemEnabled(3, false);
    menu->setCurrentIndex(1);
    auto *menuShot = new QLabel;
    // Styling comes first, then sizing, then painting, so the picture has the sheet's fonts and
    // padding. It is fixed from then on, so the sheet must be set before this page is built.
    menu->ensurePolished();
    menu->adjustSize();
    menuShot->setPixmap(menu->grab());
    menuRow->addWidget(menuShot);
    auto *text = new QTextEdit(QStringLiteral("Notes for the reel."));
    text->setFixedHeight(60);
    menuRow->addWidget(text, 1);
    v->addLayout(menuRow);
    return page;
}

QWidget *transportPage()
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("transport"));
    auto *v = new QVBoxLayout(frame);
    auto *timeline = new QSlider(Qt::Horizontal);
    timeline->setValue(30);
    v->addWidget(timeline);
    const char *const names[] = {"loopButton", "setInpointButton", "setOutpointButton", "inpointButton",
                                 "backwardButton", "stepBackwardButton", "playPauseButton", "stepForwardButton",
                                 "forwardButton", "outpointButton", "logclipButton", "tapeRecordButton",
                                 "recordButton", "cameraButton", "stopButton", "addButton", "trashButton"};
    // One line of the same buttons per state. Each line is a separate layout, so the fixed label
    // width is what makes the buttons line up in columns.
    for (int s = 0; s < 3; ++s) {
        auto *h = new QHBoxLayout;
        h->setSpacing(2);
        auto *label = new QLabel(QLatin1String(kStateNames[s]));
        label->setObjectName(QStringLiteral("timecodeHeader"));
        label->setFixedWidth(110);
        h->addWidget(label);
        for (const char *n : names) {
            auto *b = new ZavPushButton;
            b->setObjectName(QLatin1String(n));
            setState(b, State(s));
            h->addWidget(b);
        }
        h->addStretch();
        v->addLayout(h);
    }
    auto *tc = new QFrame;
    tc->setObjectName(QStringLiteral("timecode"));
    auto *tch = new QHBoxLayout(tc);
    for (const char *t : {"IN", "OUT", "DURATION"}) {
        auto *col = new QVBoxLayout;
        col->setSpacing(2);
        auto *head = new QLabel(QLatin1String(t));
        head->setObjectName(QStringLiteral("timecodeHeader"));
        auto *value = new QLabel(QStringLiteral("00:01:02:03"));
        value->setObjectName(QStringLiteral("yellowText"));
        col->addWidget(head);
        col->addWidget(value);
        col->addStretch();
        tch->addLayout(col);
        auto *delim = new QLabel;
        // An empty label; any line it shows has to come from the look of this name. One follows
        // each column, the last included.
        delim->setObjectName(QStringLiteral("timecodeVerticalDelimiter"));
        tch->addWidget(delim);
    }
    auto *meters = new QHBoxLayout;
    meters->setSpacing(1);
    auto *marks = new QLabel;
    marks->setPixmap(QPixmap(QStringLiteral(":/resources/media/audiometers-marks.png")));
    meters->addWidget(marks);
    for (const char *m : {"enabled-on", "enabled-off", "disabled-on", "disabled-off", "offline"}) {
        auto *l = new QLabel;
        // The path does not depend on the sheet, so these meters look the same in all three
        // pictures.
        l->setPixmap(QPixmap(QStringLiteral(":/resources/media/audiometers-%1.png").arg(QLatin1String(m))));
        meters->addWidget(l);
    }
    tch->addLayout(meters);
    tch->addStretch();
    v->addWidget(tc);
    return frame;
}

// The pages become children of the returned widget, so deleting it frees the whole gallery. The
// caller owns it.
QWidget *gallery()
{
    auto *w = new QWidget;
    w->setWindowTitle(QStringLiteral("Widget gallery"));
    auto *grid = new QGridLayout(w);
    grid->addWidget(controlsPage(), 0, 0);
    grid->addWidget(segmentsPage(), 0, 1);
    // One row high and two columns wide, beneath both other pages.
    grid->addWidget(transportPage(), 1, 0, 1, 2);
    return w;
}

}  // namespace

int main(int argc, char **argv)
{
    ZavApplication app(argc, argv, ZavStyle::Slate);
    if (argc < 2) {
        QWidget *w = gallery();
        w->show();
        const int rc = app.exec();
        // Widgets must go while the application object still exists, and app is destroyed when
        // main returns.
        delete w;
        return rc;
    }
    // QDir does not create the folder; if it is missing, the first save fails and the program
    // returns 1.
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (int kind : {ZavStyle::Grey, ZavStyle::Dark, ZavStyle::Slate}) {
        // Set before gallery() runs, because the menu's picture is taken while the page is being
        // built. A fresh gallery is made per sheet for the same reason.
        app.setStyleSheet(ZavStyle(kind).styleSheet());
        QWidget *w = gallery();
        w->show();
        // Showing a window posts further layout and paint events, so several rounds let these be
        // handled before the grab.
        for (int i = 0; i < 10; ++i)
            app.processEvents();
        const char *name = kind == ZavStyle::Grey ? "grey" : kind == ZavStyle::Dark ? "dark" : "slate";
        const QString file = out.filePath(QStringLiteral("gallery-%1.png").arg(QLatin1String(name)));
        // The first failure ends the run with 1; pictures already saved stay in the folder.
        if (!w->grab().save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        std::printf("%s\n", qPrintable(file));
        // Removed before the next round, so the next sheet is not applied to an old gallery as
        // well.
        delete w;
    }
    return 0;
}
