// The indexed menu: indexes with separators, look-ups, the current entry and
// the data-driven checks.
#include "WidgetsTestApp.h"

#include "widgets/ZavMenu.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A receiver for the connected form of addItem.
class Receiver : public QObject
{
public:
    int hits = 0;
    // The bool matches the argument of QAction::triggered. Connecting by member pointer needs no
    // slot declaration, so the class does without Q_OBJECT.
    void hit(bool) { ++hits; }
};

}  // namespace

// Asks every look-up for the same five indexes, so that an entry, a separator and an index outside
// the menu can be compared side by side.
TEST(ZavMenu, IndexesAndLookUps)
{
    ZavMenu menu(QStringLiteral("Format"));
    EXPECT_EQ(menu.currentIndex(), -1);
    QAction *a = menu.addItem(QStringLiteral("A"));
    QAction *sep = menu.addSeparator();
    QAction *b = menu.addItem(QStringLiteral("B"), 7);
    EXPECT_TRUE(a->isCheckable());
    EXPECT_FALSE(sep->isCheckable());
    EXPECT_TRUE(sep->isSeparator());
    // The separator counts as an entry, so B has index 2 and not 1.
    EXPECT_EQ(menu.itemCount(), 3);
    struct Case { int index; QString text; QVariant data; bool enabled; QAction *action; };
    const Case cases[] = {
        {0, QStringLiteral("A"), QVariant(), true, a},
        {1, QString(), QVariant(), true, sep},
        {2, QStringLiteral("B"), QVariant(7), true, b},
        {3, QString(), QVariant(), false, nullptr},
        {-1, QString(), QVariant(), false, nullptr},
    };
    // Indexes 3 and -1 must give a null action, empty text, invalid data and "not enabled". The
    // separator differs from them: it has an action and reports itself enabled.
    for (const Case &c : cases) {
        EXPECT_EQ(menu.action(c.index), c.action) << c.index;
        EXPECT_EQ(menu.itemText(c.index), c.text) << c.index;
        EXPECT_EQ(menu.itemData(c.index), c.data) << c.index;
        EXPECT_EQ(menu.isItemEnabled(c.index), c.enabled) << c.index;
    }
    EXPECT_EQ(menu.indexOfText(QStringLiteral("B")), 2);
    // Text look-up is case-sensitive, and a miss gives -1.
    EXPECT_EQ(menu.indexOfText(QStringLiteral("b")), -1);
    EXPECT_EQ(menu.indexOfAction(b), 2);
    EXPECT_EQ(menu.indexOfAction(nullptr), -1);
}

TEST(ZavMenu, CurrentIndexCases)
{
    ZavMenu menu;
    menu.addItem(QStringLiteral("A"));
    menu.addSeparator();
    menu.addItem(QStringLiteral("B"));
    QSignalSpy spy(&menu, &ZavMenu::currentIndexChanged);
    struct Case { int index; int emits; bool aChecked; bool bChecked; };
    // The cases run in this order on one menu, and each starts from the index the previous one
    // left. The second repeats 2 and so must emit nothing.
    const Case cases[] = {
        {2, 1, false, true},
        {2, 0, false, true},
        {-1, 1, false, false},
        {0, 1, true, false},
        {9, 1, false, false},  // no entry: still current and announced, nothing checked
    };
    for (const Case &c : cases) {
        // Cleared before each step, so the count belongs to that step alone.
        spy.clear();
        menu.setCurrentIndex(c.index);
        EXPECT_EQ(spy.count(), c.emits) << c.index;
        // The recorded argument can be read only if there was an emission; at(0) on an empty spy
        // is out of range.
        if (c.emits) {
            EXPECT_EQ(spy.at(0).at(0).toInt(), c.index);
        }
        EXPECT_EQ(menu.currentIndex(), c.index);
        EXPECT_EQ(menu.action(0)->isChecked(), c.aChecked) << c.index;
        EXPECT_EQ(menu.action(2)->isChecked(), c.bChecked) << c.index;
    }
    menu.setCurrentIndex(2);
    EXPECT_EQ(menu.currentItemText(), QStringLiteral("B"));
}

TEST(ZavMenu, DataDrivenCheckAndEnable)
{
    struct Case { bool all; QList<bool> checked; };
    // The value 5 sits at indexes 0 and 3, because the separator takes 2. Without the flag only
    // index 0 is affected, with it both are. The list's third value stands for the separator,
    // which the loops pass over.
    for (const Case &c : {Case{false, {true, false, false, false}}, Case{true, {true, false, false, true}}}) {
        ZavMenu menu;
        menu.addItem(QStringLiteral("p"), 5);
        menu.addItem(QStringLiteral("q"), 6);
        menu.addSeparator();
        menu.addItem(QStringLiteral("r"), 5);
        EXPECT_EQ(menu.indexesOfData(5), (QList<int>{0, 3}));
        menu.checkItemsWithData(5, true, c.all);
        // Disables exactly the entries just checked, so one list of expectations serves both:
        // enabled is the opposite of checked.
        menu.enableItemsWithData(5, false, c.all);
        for (int i : {0, 1, 3}) {
            EXPECT_EQ(menu.action(i)->isChecked(), c.checked[i]) << c.all << " " << i;
            EXPECT_EQ(menu.isItemEnabled(i), !c.checked[i]) << c.all << " " << i;
        }
        menu.checkItemsWithData(99, true, true);  // nothing matches: nothing happens
        // Must also uncheck the entries disabled above.
        menu.setAllChecked(false);
        for (int i : {0, 1, 3})
            EXPECT_FALSE(menu.action(i)->isChecked());
        menu.setItemChecked(7, true);  // out of range: ignored
        menu.setItemEnabled(-1, false);
    }
}

TEST(ZavMenu, ConnectedItemExistingActionAndClear)
{
    Receiver r;
    ZavMenu menu;
    QAction *a = menu.addItem(QStringLiteral("Go"), &r, &Receiver::hit, QKeySequence(QStringLiteral("Ctrl+G")));
    EXPECT_EQ(a->shortcut(), QKeySequence(QStringLiteral("Ctrl+G")));
    a->trigger();
    EXPECT_EQ(r.hits, 1);
    // This action lives on the stack, so clearItems() may take it out of the menu but must not
    // delete it; it would otherwise be destroyed a second time at the end of the test.
    QAction outside(QStringLiteral("Outside"));
    EXPECT_EQ(menu.addExistingAction(&outside), &outside);
    EXPECT_TRUE(outside.isCheckable());
    EXPECT_EQ(menu.indexOfAction(&outside), 1);
    // Moves the current index off -1, so that the reset by clearItems() can be seen.
    menu.setCurrentIndex(1);
    menu.clearItems();
    EXPECT_EQ(menu.itemCount(), 0);
    EXPECT_EQ(menu.currentIndex(), -1);
    EXPECT_EQ(menu.action(0), nullptr);
    EXPECT_TRUE(menu.actions().isEmpty());
    QAction *again = menu.addItem(QStringLiteral("again"));
    // Numbering starts again at 0 after clearing.
    EXPECT_EQ(menu.action(0), again);
}

TEST(ZavMenu, TriggeringAnActionDoesNotChangeTheCurrentIndex)
{
    ZavMenu menu;
    menu.addItem(QStringLiteral("A"));
    QAction *b = menu.addItem(QStringLiteral("B"));
    QSignalSpy spy(&menu, &ZavMenu::currentIndexChanged);
    // An action triggered directly or by the user leaves the current index alone and announces
    // nothing. Code that wants the index to follow has to call setCurrentIndex itself.
    b->trigger();
    EXPECT_EQ(menu.currentIndex(), -1);
    EXPECT_EQ(spy.count(), 0);
}
