// The data objects of one frame period travelling as one: one or two video
// images, an audio block and an ancillary-data object, in 16 places packed
// from place 0 (the first empty place ends the list). Items added with the
// not-owned flag clear belong to the container and die with it. Five 64-bit
// values let the engines manage their rings (value 2 the state, value 4 the
// sequence number).
#pragma once

#include "media/core/RynData.h"

class RynDataFrame : public RynData {
public:
    static constexpr unsigned kPlaces = 16;

    RynDataFrame();
    RynDataFrame(const RynDataFrame&) = delete;
    RynDataFrame& operator=(const RynDataFrame&) = delete;
    ~RynDataFrame() override;

    // 4 when all places are used (the caller keeps the item); 3 for null.
    int AddItem(RynData* item, uint8_t notOwned) override;
    RynData* GetItem(unsigned index) override;
    unsigned GetCount() override;
    int64_t GetValue64() override;   // value 1

    // Removes (and destroys, when owned) the last item of that type; 15 when none.
    virtual int RemoveItem(const char* typeName);
    // The n-th item (from 0) of that type, or null.
    virtual RynData* FindItem(const char* typeName, unsigned n);
    virtual unsigned CountItems(const char* typeName);
    virtual void SetValue1(int64_t value);
    virtual void SetValue2(int64_t value);
    virtual int64_t GetValue2();
    virtual void SetValue3(int64_t value);
    virtual int64_t GetValue3();
    virtual void SetValue4(int64_t value);
    virtual int64_t GetValue4();
    virtual void SetValue5(int64_t value);
    virtual int64_t GetValue5();
    // Exchanges the first item of that type here with the first in the other
    // container, the second with the second, and so on while both have one.
    // Each item takes its not-owned flag with it, so ownership follows the
    // item. True when the other container still had an item of that type
    // when the walk ended.
    virtual bool SwapItemsOfType(RynDataFrame* other, const char* typeName);
    // Exchanges every place (items and flags) and all five values.
    virtual void Swap(RynDataFrame* other);

    bool IsNotOwned(unsigned index) const { return index < kPlaces && m_notOwned[index] != 0; }

private:
    int NextOfType(const char* typeName, int from) const;

    RynData* m_items[kPlaces];
    uint8_t m_notOwned[kPlaces];
    int64_t m_values[5];
};
