// The bin's tree node.
#include "ingestdesk/bin/UvoBrowserItem.h"

// Changes both sides of the parent and child link together, and works out a row from the parent's
// list when asked, so no stored index can go stale.
UvoBrowserItem::UvoBrowserItem(const QList<QVariant> &data, UvoBrowserItem *parent)
    : m_data(data), m_parent(parent)
{
}

UvoBrowserItem::~UvoBrowserItem()
{
    qDeleteAll(m_children);
}

void UvoBrowserItem::appendChild(UvoBrowserItem *child)
{
    // Precondition: the child is in no other list, or two parents would delete it.
    child->m_parent = this;
    m_children.append(child);
}

UvoBrowserItem *UvoBrowserItem::takeChild(int row)
{
    if (row < 0 || row >= m_children.size())
        return nullptr;
    UvoBrowserItem *child = m_children.takeAt(row);
    child->m_parent = nullptr;
    return child;
}

int UvoBrowserItem::row() const
{
    if (!m_parent)
        return 0;
    return m_parent->m_children.indexOf(const_cast<UvoBrowserItem *>(this));
}

void UvoBrowserItem::setData(int position, const QVariant &value)
{
    if (position >= 0 && position < m_data.size())
        m_data[position] = value;
}
