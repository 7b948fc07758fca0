// The combo box, its model's row flags and its delegate's painting of
// separators, section headers, disabled rows and the current row's mark.
#include "WidgetsTestApp.h"

#include "widgets/ZavComboBox.h"
#include "widgets/ZavComboBoxItemDelegate.h"
#include "widgets/ZavComboBoxModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItem>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Checks the combo box at two levels: the rows' data and flags through its public calls, and the
// delegate's output pixel by pixel. The painting tests send one row at a time through paintRow,
// which fills an image with this colour and lets the delegate draw over it, so a pixel still equal
// to it was left alone. inkColumns turns such an image into the horizontal extent of the drawing.
// A test that looks for the mark, or wants it out of the way, has to set the current index before
// it paints.
const QColor kBackground(10, 20, 30);

// Paints one row of the combo box with its delegate into an image.
QImage paintRow(ZavComboBox &combo, int row, QStyle::State extra = QStyle::State_None, int width = 160, int height = 20)
{
    QImage img(width, height, QImage::Format_ARGB32);
    img.fill(kBackground);
    QPainter p(&img);
    QStyleOptionViewItem opt;
    opt.rect = QRect(0, 0, width, height);
    // The option says enabled for every row, so a disabled look in the image has to come from the
    // model's row flags and not from this state.
    opt.state = QStyle::State_Enabled | extra;
    opt.palette = combo.view()->palette();
    opt.font = combo.font();
    opt.fontMetrics = QFontMetrics(opt.font);
    combo.itemDelegate()->paint(&p, opt, combo.model()->index(row, 0));
    // Painting ends here, before the image is handed to the caller, so no painter is still active
    // on it.
    p.end();
    return img;
}

// Leftmost and rightmost columns whose pixels differ from the background.
QPair<int, int> inkColumns(const QImage &img)
{
    // The start values lie outside the image on the wrong sides, so the first differing pixel
    // replaces both. An image without ink gives {width, -1}, which callers can tell by the
    // negative second value.
    int left = img.width(), right = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != kBackground) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

// Reads the mark as a number: 2 is Qt::Checked and 0 is Qt::Unchecked. A row without check data
// also reads as 0, because toInt() on an invalid variant gives 0.
int checkState(ZavComboBox &c, int row)
{
    return c.model()->index(row, 0).data(Qt::CheckStateRole).toInt();
}

}  // namespace

TEST(ZavComboBox, Construction)
{
    ZavComboBox c;
    EXPECT_NE(qobject_cast<ZavComboBoxModel *>(c.model()), nullptr);
    EXPECT_NE(qobject_cast<QListView *>(c.view()), nullptr);
    EXPECT_NE(qobject_cast<ZavComboBoxItemDelegate *>(c.itemDelegate()), nullptr);
    EXPECT_EQ(c.maxVisibleItems(), 100);
    EXPECT_EQ(c.focusPolicy(), Qt::NoFocus);
}

TEST(ZavComboBox, CheckMarkFollowsTheCurrentRow)
{
    ZavComboBox c;
    c.addItem(QStringLiteral("PAL"), 1);
    c.addSeparator();
    c.addItem(QStringLiteral("NTSC"), 2);
    ASSERT_EQ(c.count(), 3);
    // A separator takes up a row index like an item and is told apart by the value 4242 in its
    // user data. That is why the count is 3 and NTSC sits at row 2.
    EXPECT_EQ(c.itemData(1), QVariant(4242));
    EXPECT_TRUE(c.itemText(1).isEmpty());
    struct Case { int index; QList<int> states; };
    // The three cases run on one box, so each also proves that the mark left the row before it; -1
    // must clear it everywhere.
    for (const Case &k : {Case{0, {2, 0, 0}}, Case{2, {0, 0, 2}}, Case{-1, {0, 0, 0}}}) {
        c.setCurrentIndex(k.index);
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(checkState(c, row), k.states[row]) << k.index << " " << row;
    }
    // The wheel over the closed box moves the selection and the mark follows.
    c.setCurrentIndex(2);
    c.resize(120, 22);
    c.show();
    // One wheel notch (120) upwards moves one row back: from row 2 to row 1, which is the
    // separator. The box is expected to stop there and not go on to PAL at row 0.
    QWheelEvent up(QPointF(10, 10), c.mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&c, &up);
    EXPECT_EQ(c.currentIndex(), 1);
    EXPECT_EQ(checkState(c, 1), 2);
    EXPECT_EQ(checkState(c, 2), 0);
}

TEST(ZavComboBox, SeparatorPositions)
{
    struct Case { int at; int row; };
    // With two items the valid insert positions are 0 to 2, so 1000 has to end up as row 2, after
    // the last item.
    for (const Case &k : {Case{0, 0}, Case{1, 1}, Case{1000, 2}}) {
        ZavComboBox c;
        c.addItem(QStringLiteral("a"));
        c.addItem(QStringLiteral("b"));
        c.insertSeparator(k.at);
        EXPECT_EQ(c.itemData(k.row), QVariant(4242)) << k.at;
    }
}

TEST(ZavComboBox, EnableItemsWithData)
{
    struct Case { bool all; QList<bool> enabled; };
    // The value 3 sits at rows 0 and 2. Without the last argument only the first match, row 0, is
    // disabled; with it both are, and row 1 with the value 4 stays enabled.
    for (const Case &k : {Case{false, {false, true, true}}, Case{true, {false, true, false}}}) {
        ZavComboBox c;
        c.addItem(QStringLiteral("x"), 3);
        c.addItem(QStringLiteral("y"), 4);
        c.addItem(QStringLiteral("z"), 3);
        EXPECT_EQ(c.indexesOfData(3), (QList<int>{0, 2}));
        c.enableItemsWithData(3, false, k.all);
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(c.model()->flags(c.model()->index(row, 0)).testFlag(Qt::ItemIsEnabled), k.enabled[row])
                << k.all << " " << row;
        c.enableItemsWithData(3, true, true);
        // 33 is Qt::ItemIsSelectable (1) plus Qt::ItemIsEnabled (32), so enabling again must bring
        // back both flags.
        EXPECT_EQ(int(c.model()->flags(c.model()->index(2, 0))), 33);
    }
}

TEST(ZavComboBoxModel, RowFlags)
{
    ZavComboBoxModel m;
    m.appendRow(new QStandardItem(QStringLiteral("a")));
    EXPECT_EQ(int(m.flags(m.index(0, 0))), 33);
    m.item(0)->setFlags(Qt::NoItemFlags);  // the items' own flags do not count
    EXPECT_EQ(int(m.flags(m.index(0, 0))), 33);
    // Setting row 5 makes the flag list grow to 6 entries, though the model holds a single row;
    // the entries before it must not become disabled.
    m.setRowFlags(5, 0);
    EXPECT_EQ(m.rowFlagsCount(), 6);
    // Only row 0 exists, so index() is invalid for rows 1 to 4, and 33 is also what flags() must
    // answer there.
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(int(m.flags(m.index(row, 0))), 33) << row;
    EXPECT_EQ(int(m.flags(m.index(0, 0).sibling(0, 0))), 33);
    m.setRowFlags(0, Qt::ItemIsEnabled);
    EXPECT_EQ(int(m.flags(m.index(0, 0))), int(Qt::ItemIsEnabled));
    m.setRowFlags(-1, 0);  // nothing to set
    EXPECT_EQ(m.rowFlagsCount(), 6);
}

TEST(ZavComboBoxDelegate, SeparatorIsOneLineAcrossTheMiddle)
{
    ZavComboBox c;
    c.addItem(QStringLiteral("PAL"));
    c.addSeparator();
    // The odd height gives the row one true middle line: rows 0 to 20, so y = 10.
    const QImage img = paintRow(c, 1, QStyle::State_None, 160, 21);
    const int mid = (0 + 20) / 2;
    for (int x : {0, 80, 159})
        EXPECT_EQ(img.pixelColor(x, mid), QColor(55, 60, 64)) << x;
    for (int y = 0; y < img.height(); ++y)
        if (y != mid) {
            EXPECT_EQ(img.pixelColor(80, y), kBackground) << y;
        }
}

TEST(ZavComboBoxDelegate, HeaderCentredDisabledRowLeftAligned)
{
    ZavComboBox c;
    c.addItem(QStringLiteral("- Video -"));
    c.addItem(QStringLiteral("Video"));
    c.addItem(QStringLiteral("Enabled"));
    c.zavModel()->setRowFlags(0, 0);
    c.zavModel()->setRowFlags(1, 0);
    // Makes the third row current so that no mark is painted in the two rows under test; its
    // pixels would count as ink and shift the left edge.
    c.setCurrentIndex(2);
    const QColor disabled = c.view()->palette().color(QPalette::Disabled, QPalette::Text);
    struct Case { int row; bool centred; };
    // Both rows carry the same flags, 0, so what sets the header apart is its text with a dash at
    // each end.
    for (const Case &k : {Case{0, true}, Case{1, false}}) {
        const QImage img = paintRow(c, k.row);
        const auto ink = inkColumns(img);
        ASSERT_GE(ink.second, 0) << k.row;
        if (k.centred) {
            // The row is 160 px wide, so centred ink has its middle near 80; the 4 px leave room
            // for the space around the glyphs.
            EXPECT_NEAR((ink.first + ink.second) / 2.0, 80, 4) << k.row;
        } else {
            EXPECT_GE(ink.first, 22);
            EXPECT_LE(ink.first, 25);
        }
        // The text is drawn in the disabled colour (its darkest-to-brightest
        // ink never exceeds that colour's brightness by much).
        int brightest = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                brightest = std::max(brightest, qGray(img.pixel(x, y)));
        EXPECT_LE(brightest, qGray(disabled.rgb()) + 2) << k.row;
    }
}

TEST(ZavComboBoxDelegate, CurrentRowShowsTheSlateCheckMark)
{
    ZavComboBox c;
    c.addItem(QStringLiteral("PAL"));
    c.addItem(QStringLiteral("NTSC"));
    c.setCurrentIndex(1);
    const QImage mark(QStringLiteral(":/zavapp/media/slate/checkmark.png"));
    ASSERT_EQ(mark.size(), QSize(12, 12));
    const QImage checked = paintRow(c, 1);
    const QImage plain = paintRow(c, 0);
    // The mark sits 5 px right of and 2 px below the row's top-left corner.
    QImage expected(12, 12, QImage::Format_ARGB32);
    // The mark is blended over the same colour as the painted row, so pixels that are partly
    // transparent compare equal too.
    expected.fill(kBackground);
    {
        QPainter p(&expected);
        p.drawImage(0, 0, mark);
    }
    EXPECT_EQ(checked.copy(5, 2, 12, 12), expected);
    // The text of a row starts at column 22 or later, so without a mark the first 20 columns must
    // stay untouched.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(plain.pixelColor(x, y), kBackground) << x << "," << y;
}

TEST(ZavComboBoxDelegate, SelectedUnderMouseFillsWithHighlight)
{
    ZavComboBox c;
    c.addItem(QStringLiteral("PAL"));
    c.addItem(QStringLiteral("NTSC"));
    const QColor highlight = c.view()->palette().color(QPalette::Highlight);
    struct Case { QStyle::State state; bool filled; };
    for (const Case &k : {Case{QStyle::State_Selected | QStyle::State_MouseOver, true},
                          Case{QStyle::State_Selected, false}, Case{QStyle::State_MouseOver, false}}) {
        const QImage img = paintRow(c, 0, k.state);
        // The probe at (150, 2) lies far right of the short text, so only a fill of the whole row
        // can colour it. Selection or hover alone must not fill.
        EXPECT_EQ(img.pixelColor(150, 2) == highlight, k.filled) << int(k.state);
    }
}
