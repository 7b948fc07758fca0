// VRDSharedRef: reference-counted holder of one caption object.  The count
// lives in a separate block {count, object}; copying a reference adds one,
// releasing the last one deletes the object.  Caption classes create their
// objects straight into a caller's holder, so the holder outlives no owner.
#pragma once

#include <atomic>
#include <cstddef>
#include <ostream>
#include <utility>

template <typename T>
class VRDSharedRef
{
public:
    VRDSharedRef() = default;
    explicit VRDSharedRef(T* object) { Reset(object); }
    VRDSharedRef(const VRDSharedRef& other) : mBlock(other.mBlock) { AddRef(); }
    VRDSharedRef(VRDSharedRef&& other) noexcept : mBlock(other.mBlock) { other.mBlock = nullptr; }
    ~VRDSharedRef() { Release(); }

    VRDSharedRef& operator=(const VRDSharedRef& other)
    {
        if (mBlock != other.mBlock)
        {
            CountBlock* keep = other.mBlock;
            if (keep)
                keep->count.fetch_add(1);
            Release();
            mBlock = keep;
        }
        return *this;
    }
    VRDSharedRef& operator=(VRDSharedRef&& other) noexcept
    {
        if (this != &other)
        {
            Release();
            mBlock = other.mBlock;
            other.mBlock = nullptr;
        }
        return *this;
    }

    // Drops the held object (if any) and takes a new one in a fresh block.
    // A null object leaves the holder empty.  The block's allocation may
    // throw; the object is then deleted so nothing leaks.
    void Reset(T* object = nullptr)
    {
        Release();
        if (!object)
            return;
        try
        {
            mBlock = new CountBlock(object);
        }
        catch (...)
        {
            delete object;
            throw;
        }
    }

    // Gives up this holder's reference; the last one deletes the object.
    void Release()
    {
        CountBlock* block = mBlock;
        mBlock = nullptr;
        if (block && block->count.fetch_sub(1) == 1)
        {
            delete block->object;
            delete block;
        }
    }

    T* Get() const { return mBlock ? mBlock->object : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsNull() const { return Get() == nullptr; }
    long GetRefCount() const { return mBlock ? mBlock->count.load() : 0; }

    bool operator==(const VRDSharedRef& other) const { return Get() == other.Get(); }
    bool operator!=(const VRDSharedRef& other) const { return Get() != other.Get(); }

private:
    struct CountBlock
    {
        explicit CountBlock(T* obj) : count(1), object(obj) {}
        std::atomic<long> count;
        T* object;
    };
    void AddRef()
    {
        if (mBlock)
            mBlock->count.fetch_add(1);
    }
    CountBlock* mBlock = nullptr;
};
