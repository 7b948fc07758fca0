/*
 * Finds or builds a shared renderer under one lock, so threads asking for the same key get the
 * same object. The map keeps one reference and callers hold their own, so a renderer outlives
 * Clear while someone still draws with it.
 */
#include "captions/CVRDCaptionRendererCache.h"

#include "captions/CVRDCaptionRenderer.h"

#include "base/system/ZAVAutoLock.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace
{
[[noreturn]] void CacheAssertFailed(const char* condition)
{
    std::fprintf(stderr, "Assertion failed: %s, file vrdcaptionrenderer\n", condition);
    std::abort();
}
}  // namespace

VRDSharedRef<CVRDCaptionRenderer> CVRDCaptionRendererCache::Get(uint32_t format, uint32_t width, uint32_t height,
                                                                bool open)
{
    ZAVAutoLock guard(&mLock);
    const Key key(format, width, height);
    const auto it = mRenderers.find(key);
    if (it != mRenderers.end())
    {
        const CVRDCaptionRenderer& r = *it->second;
        // The renderer must match the key it is filed under; a mismatch would mean the wrong grid
        // or pixel layout, so the process aborts.
        if (r.GetPixelFormat() != format)
            CacheAssertFailed("fk.GetFormat () == inPixelFormat");
        if (r.GetFrameWidth() != width)
            CacheAssertFailed("fk.GetWidth () == inFrameDimensions.cx");
        if (r.GetFrameHeight() != height)
            CacheAssertFailed("fk.GetHeight () == inFrameDimensions.cy");
        // A renderer cached unopened would otherwise never draw.
        if (open && !it->second->IsOpen())
            it->second->Open();
        return it->second;
    }
    VRDSharedRef<CVRDCaptionRenderer> renderer;
    try
    {
        // If the allocation or the map insertion throws, the local reference lets go and the
        // caller gets an empty one.
        renderer.Reset(new CVRDCaptionRenderer(GetNormalCCFont(), format, width, height));
        mRenderers.emplace(key, renderer);
    }
    catch (const std::bad_alloc&)
    {
        return VRDSharedRef<CVRDCaptionRenderer>();
    }
    if (open)
        renderer->Open();
    return renderer;
}

void CVRDCaptionRendererCache::Clear()
{
    // Declared before the inner scope so that it outlives the guard.
    std::map<Key, VRDSharedRef<CVRDCaptionRenderer>> dropped;
    {
        ZAVAutoLock guard(&mLock);
        dropped.swap(mRenderers);
    }
    // Renderers are released outside the lock.
}

size_t CVRDCaptionRendererCache::Size() const
{
    ZAVAutoLock guard(&mLock);
    return mRenderers.size();
}
