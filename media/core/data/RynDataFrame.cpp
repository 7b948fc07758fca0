// Frame container: item places, ownership and the five ring values.
#include "media/core/data/RynDataFrame.h"

#include <utility>

RynDataFrame::RynDataFrame() : m_items{}, m_notOwned{}, m_values{}
{
    SetName("RynDataFrame");
}

RynDataFrame::~RynDataFrame()
{
    for (unsigned i = 0; i < kPlaces; ++i) {
        if (m_items[i] && !m_notOwned[i])
            delete m_items[i];
    }
}

int RynDataFrame::AddItem(RynData* item, uint8_t notOwned)
{
    if (!item)
        return kRynNotSupported;
    for (unsigned i = 0; i < kPlaces; ++i) {
        if (!m_items[i]) {
            m_items[i] = item;
            m_notOwned[i] = notOwned;
            return kRynOk;
        }
    }
    return kRynNoMemory;
}

RynData* RynDataFrame::GetItem(unsigned index)
{
    return index < kPlaces ? m_items[index] : nullptr;
}

unsigned RynDataFrame::GetCount()
{
    unsigned n = 0;
    while (n < kPlaces && m_items[n])
        ++n;
    return n;
}

int64_t RynDataFrame::GetValue64()
{
    return m_values[0];
}

int RynDataFrame::NextOfType(const char* typeName, int from) const
{
    for (int i = from; i < static_cast<int>(kPlaces) && m_items[i]; ++i) {
        if (m_items[i]->IsName(typeName))
            return i;
    }
    return -1;
}

int RynDataFrame::RemoveItem(const char* typeName)
{
    int last = -1;
    for (int i = NextOfType(typeName, 0); i >= 0; i = NextOfType(typeName, i + 1))
        last = i;
    if (last < 0)
        return kRynUnchanged;
    if (!m_notOwned[last])
        delete m_items[last];
    const unsigned used = GetCount();
    for (unsigned i = static_cast<unsigned>(last); i + 1 < used; ++i) {
        m_items[i] = m_items[i + 1];
        m_notOwned[i] = m_notOwned[i + 1];
    }
    m_items[used - 1] = nullptr;
    m_notOwned[used - 1] = 0;
    return kRynOk;
}

RynData* RynDataFrame::FindItem(const char* typeName, unsigned n)
{
    for (int i = NextOfType(typeName, 0); i >= 0; i = NextOfType(typeName, i + 1)) {
        if (n == 0)
            return m_items[i];
        --n;
    }
    return nullptr;
}

unsigned RynDataFrame::CountItems(const char* typeName)
{
    unsigned n = 0;
    for (int i = NextOfType(typeName, 0); i >= 0; i = NextOfType(typeName, i + 1))
        ++n;
    return n;
}

void RynDataFrame::SetValue1(int64_t value) { m_values[0] = value; }
void RynDataFrame::SetValue2(int64_t value) { m_values[1] = value; }
int64_t RynDataFrame::GetValue2() { return m_values[1]; }
void RynDataFrame::SetValue3(int64_t value) { m_values[2] = value; }
int64_t RynDataFrame::GetValue3() { return m_values[2]; }
void RynDataFrame::SetValue4(int64_t value) { m_values[3] = value; }
int64_t RynDataFrame::GetValue4() { return m_values[3]; }
void RynDataFrame::SetValue5(int64_t value) { m_values[4] = value; }
int64_t RynDataFrame::GetValue5() { return m_values[4]; }

bool RynDataFrame::SwapItemsOfType(RynDataFrame* other, const char* typeName)
{
    if (!other)
        return false;
    int i = NextOfType(typeName, 0);
    int j = other->NextOfType(typeName, 0);
    while (i >= 0 && j >= 0) {
        if (other == this) {
            // Both walks see the same places: every item pairs with itself.
            i = NextOfType(typeName, i + 1);
            j = i;
            continue;
        }
        std::swap(m_items[i], other->m_items[j]);
        std::swap(m_notOwned[i], other->m_notOwned[j]);
        i = NextOfType(typeName, i + 1);
        j = other->NextOfType(typeName, j + 1);
    }
    return j >= 0;
}

void RynDataFrame::Swap(RynDataFrame* other)
{
    if (!other || other == this)
        return;
    for (unsigned i = 0; i < kPlaces; ++i) {
        std::swap(m_items[i], other->m_items[i]);
        std::swap(m_notOwned[i], other->m_notOwned[i]);
    }
    for (int i = 0; i < 5; ++i)
        std::swap(m_values[i], other->m_values[i]);
}
