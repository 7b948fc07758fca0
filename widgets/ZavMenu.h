// A menu whose entries are addressed by a running index, like the rows of a
// combo box, with one current entry shown checked and look-ups by text, data
// and action.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QMenu>
#include <QVariant>

class ZavMenu : public QMenu
{
    Q_OBJECT
public:
    explicit ZavMenu(const QString &title, QWidget *parent = nullptr);
    explicit ZavMenu(QWidget *parent = nullptr);

    // Each adder appends a checkable action under the next index.
    QAction *addItem(const QString &text);
    QAction *addItem(const QString &text, const QVariant &data);
    template <typename Receiver, typename Slot>
    QAction *addItem(const QString &text, const Receiver *receiver, Slot member, const QKeySequence &shortcut)
    {
        QAction *a = addItem(text);
        connect(a, &QAction::triggered, receiver, member);
        a->setShortcut(shortcut);
        return a;
    }
    // Adds an action the caller keeps owning.
    QAction *addExistingAction(QAction *action);
    // A separator takes an index too.
    QAction *addSeparator();
    void clearItems();

    QAction *action(int index) const;
    QString itemText(int index) const;
    QVariant itemData(int index) const;
    bool isItemEnabled(int index) const;
    QString currentItemText() const { return itemText(m_current); }
    int currentIndex() const { return m_current; }
    int itemCount() const { return m_count; }

    int indexOfText(const QString &text) const;
    int indexOfAction(const QAction *action) const;
    QList<int> indexesOfData(const QVariant &data) const;

    void setItemChecked(int index, bool checked);
    void setItemEnabled(int index, bool enabled);
    void setAllChecked(bool checked);
    void checkItemsWithData(const QVariant &data, bool checked, bool all);
    void enableItemsWithData(const QVariant &data, bool enabled, bool all);

    void setCurrentIndex(int index);

signals:
    void currentIndexChanged(int index);

private:
    QAction *append(QAction *action);

    QMap<int, QAction *> m_items;
    int m_count = 0;
    int m_current = -1;
};
