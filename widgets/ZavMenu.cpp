// The indexed menu. It never reacts to its own actions: owners decide which
// entry becomes current (usually the action that exec returned).
#include "widgets/ZavMenu.h"

ZavMenu::ZavMenu(const QString &title, QWidget *parent)
    : QMenu(title, parent)
{
}

ZavMenu::ZavMenu(QWidget *parent)
    : QMenu(parent)
{
}

// Every entry gets the next free index, separators included: an item, a separator and an item
// become 0, 1 and 2. Actions added through plain addAction get no index.
QAction *ZavMenu::append(QAction *action)
{
    m_items.insert(m_count++, action);
    return action;
}

QAction *ZavMenu::addItem(const QString &text)
{
    QAction *a = addAction(text);
    a->setCheckable(true);
    return append(a);
}

QAction *ZavMenu::addItem(const QString &text, const QVariant &data)
{
    QAction *a = addItem(text);
    a->setData(data);
    return a;
}

// The action must not be null, and it becomes checkable for every other place that shows it. The
// menu does not take ownership.
QAction *ZavMenu::addExistingAction(QAction *action)
{
    addAction(action);
    action->setCheckable(true);
    return append(action);
}

QAction *ZavMenu::addSeparator()
{
    return append(QMenu::addSeparator());
}

// Forgets the indexed pointers along with the actions, since QMenu::clear() deletes those the menu
// owns. The current index returns to -1 without currentIndexChanged being emitted.
void ZavMenu::clearItems()
{
    m_items.clear();
    m_count = 0;
    m_current = -1;
    clear();
}

QAction *ZavMenu::action(int index) const
{
    if (index < 0 || index >= m_count)
        return nullptr;
    return m_items.value(index, nullptr);
}

// An empty result can mean an index out of range or an entry without text, such as a separator;
// action() tells them apart.
QString ZavMenu::itemText(int index) const
{
    const QAction *a = action(index);
    return a ? a->text() : QString();
}

QVariant ZavMenu::itemData(int index) const
{
    const QAction *a = action(index);
    return a ? a->data() : QVariant();
}

bool ZavMenu::isItemEnabled(int index) const
{
    const QAction *a = action(index);
    return a ? a->isEnabled() : false;
}

int ZavMenu::indexOfText(const QString &text) const
{
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        if (it.value() && it.value()->text() == text)
            return it.key();
    return -1;
}

int ZavMenu::indexOfAction(const QAction *action) const
{
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        if (it.value() == action)
            return it.key();
    return -1;
}

QList<int> ZavMenu::indexesOfData(const QVariant &data) const
{
    QList<int> found;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        if (it.value() && it.value()->data() == data)
            found.append(it.key());
    return found;
}

void ZavMenu::setItemChecked(int index, bool checked)
{
    if (QAction *a = action(index))
        a->setChecked(checked);
}

void ZavMenu::setItemEnabled(int index, bool enabled)
{
    if (QAction *a = action(index))
        a->setEnabled(enabled);
}

// Changes the marks only; m_current keeps its value.
void ZavMenu::setAllChecked(bool checked)
{
    // qAsConst keeps the loop from detaching the implicitly shared container.
    for (QAction *a : qAsConst(m_items))
        if (a)
            a->setChecked(checked);
}

void ZavMenu::checkItemsWithData(const QVariant &data, bool checked, bool all)
{
    const QList<int> found = indexesOfData(data);
    for (int index : found) {
        setItemChecked(index, checked);
        // Without all, only the first match found is changed.
        if (!all)
            break;
    }
}

void ZavMenu::enableItemsWithData(const QVariant &data, bool enabled, bool all)
{
    const QList<int> found = indexesOfData(data);
    for (int index : found) {
        setItemEnabled(index, enabled);
        if (!all)
            break;
    }
}

// Moves the single mark: going from 2 to 5 unchecks 2, checks 5 and then emits 5. Setting the
// index it already has does nothing and emits nothing, while -1 leaves no entry current.
void ZavMenu::setCurrentIndex(int index)
{
    if (index == m_current)
        return;
    if (m_current >= 0)
        setItemChecked(m_current, false);
    m_current = index;
    if (index >= 0)
        setItemChecked(index, true);
    // Emitted last, so that a slot already sees the new index and marks.
    emit currentIndexChanged(index);
}
