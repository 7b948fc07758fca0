// One node of the bin's tree: a folder, a media file or an edit list, with
// its values by position (0 the path, c + 1 column c) and its owned children.
// The root holds the 24 column titles instead.
#pragma once

#include <QList>
#include <QVariant>

class UvoBrowserItem {
public:
    explicit UvoBrowserItem(const QList<QVariant> &data, UvoBrowserItem *parent = nullptr);
    ~UvoBrowserItem();
    UvoBrowserItem(const UvoBrowserItem &) = delete;
    UvoBrowserItem &operator=(const UvoBrowserItem &) = delete;

    void appendChild(UvoBrowserItem *child);
    // Takes the child out of the list without destroying it; the caller owns it.
    UvoBrowserItem *takeChild(int row);

    UvoBrowserItem *child(int row) const { return m_children.value(row); }
    int childCount() const { return m_children.size(); }
    const QList<UvoBrowserItem *> &children() const { return m_children; }
    UvoBrowserItem *parent() const { return m_parent; }
    // Index in the parent's children; 0 without a parent, -1 when the parent does not list it.
    int row() const;

    int columnCount() const { return m_data.size(); }
    // Null beyond the list.
    QVariant data(int position) const { return m_data.value(position); }
    QString text(int position) const { return m_data.value(position).toString(); }
    // Ignored beyond the list.
    void setData(int position, const QVariant &value);
    const QList<QVariant> &dataList() const { return m_data; }

private:
    QList<UvoBrowserItem *> m_children;
    QList<QVariant> m_data;
    UvoBrowserItem *m_parent;
};
