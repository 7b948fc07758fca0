// The QuickTime interface on this platform: QuickTime does not exist here,
// so the interface says it is absent and every call fails.
#pragma once

#include "media/processing/codecs/QtPlatform.h"

// Answers QuickTime requests with fixed values and keeps no state of its own. Most status calls
// give kNotPresent, while searches and lookups give 0. Output parameters are left untouched, so
// callers must check the result before reading them. The handle calls are not overridden and still
// work, which means handles created here must be disposed as usual.
class QtPlatformAbsent : public QtPlatform {
public:
    // Status of every call: the component or service is not there.
    static constexpr int32_t kNotPresent = -2005;

    bool Present() override { return false; }
    // With 0 as the first answer, a component search ends before its first step.
    QtComponent FindNextComponent(QtComponent, const QtComponentDescription*) override { return 0; }
    int32_t GetComponentInfo(QtComponent, QtComponentDescription*, QtHandle, QtHandle, QtHandle) override
    {
        return kNotPresent;
    }
    int32_t GetCodecInfo(QtCodecInfo*, QtOSType, QtComponent) override { return kNotPresent; }
    int32_t GetComponentPublicResource(QtComponent, QtOSType, int16_t, QtHandle*) override { return kNotPresent; }
    int32_t OpenComponent(QtComponent, QtInstance*) override { return kNotPresent; }
    int32_t CloseComponent(QtInstance) override { return kNotPresent; }
    // Here 0 means "not implemented"; returning kNotPresent would read as a yes, because it is
    // non-zero.
    int32_t ComponentFunctionImplemented(QtInstance, int16_t) override { return 0; }
    int32_t ImageCodecRequestSettings(QtInstance, QtHandle, const QtRect*, void*) override { return kNotPresent; }
    int32_t ImageCodecGetSettings(QtInstance, QtHandle) override { return kNotPresent; }
    int32_t ICMSetPixelFormatInfo(QtOSType, const uint8_t*) override { return kNotPresent; }
    int32_t QTNewGWorldFromPtr(QtGWorld*, QtOSType, const QtRect*, uintptr_t, uintptr_t, uint32_t, void*,
                               int32_t) override
    {
        return kNotPresent;
    }
    QtPixMap GetGWorldPixMap(QtGWorld) override { return 0; }
    // There is nothing to release, as QTNewGWorldFromPtr creates no world here.
    void DisposeGWorld(QtGWorld) override {}
    int32_t CompressSequenceBegin(QtSequence*, QtPixMap, QtPixMap, const QtRect*, const QtRect*, int16_t, QtOSType,
                                  QtComponent, uint32_t, uint32_t, int32_t, uintptr_t, uint16_t, QtHandle) override
    {
        return kNotPresent;
    }
    int32_t GetMaxCompressionSize(QtPixMap, const QtRect*, int16_t, uint32_t, QtOSType, QtComponent,
                                  int32_t*) override
    {
        // The size output is not written, so it keeps whatever the caller put there.
        return kNotPresent;
    }
    int32_t CompressSequenceFrame(QtSequence, QtPixMap, const QtRect*, uint16_t, uint8_t*, int32_t*, uint8_t*,
                                  void*) override
    {
        return kNotPresent;
    }
    int32_t DecompressSequenceBeginS(QtSequence*, QtHandle, const uint8_t*, int32_t, QtGWorld, uintptr_t,
                                     const QtRect*, const void*, int16_t, uintptr_t, uint16_t, uint32_t,
                                     QtComponent) override
    {
        return kNotPresent;
    }
    int32_t DecompressSequenceFrameS(QtSequence, const uint8_t*, int32_t, uint16_t, uint16_t*, void*) override
    {
        return kNotPresent;
    }
    // Reports success, unlike the calls that begin a sequence: none can have been started here, so
    // ending one has nothing to undo.
    int32_t CDSequenceEnd(QtSequence) override { return 0; }
    int32_t AddImageDescriptionExtension(QtHandle, QtHandle, QtOSType) override { return kNotPresent; }
};
