// The process-wide cache of caption renderers, one per (frame-buffer format,
// frame width, frame height).  Callers burn captions from several threads
// (capture preview, playback), so the cache is locked.
#pragma once

#include "base/system/ZAVLock.h"
#include "captions/VRDSharedRef.h"

#include <cstdint>
#include <map>
#include <tuple>

class CVRDCaptionRenderer;

class CVRDCaptionRendererCache
{
public:
    typedef std::tuple<uint32_t, uint32_t, uint32_t> Key;  // format, width, height

    VRDSharedRef<CVRDCaptionRenderer> Get(uint32_t format, uint32_t width, uint32_t height, bool open);
    void Clear();
    size_t Size() const;

private:
    mutable ZAVLock mLock;
    std::map<Key, VRDSharedRef<CVRDCaptionRenderer>> mRenderers;
};

extern CVRDCaptionRendererCache gCaptionRendererCache;
