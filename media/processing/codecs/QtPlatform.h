// The QuickTime calls the QuickTime codec module makes, as an interface: the
// production implementation (QtPlatformAbsent) reports QuickTime absent, as
// on a machine without it, and tests script their own. Handles are plain
// heap blocks owned by the interface, so both share one implementation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

using QtOSType = uint32_t;
using QtComponent = uintptr_t;   // 0 = none
using QtInstance = uintptr_t;
using QtHandle = uintptr_t;
using QtGWorld = uintptr_t;
using QtPixMap = uintptr_t;
using QtSequence = uintptr_t;

// Serves both as the search pattern for FindNextComponent and as the record GetComponentInfo fills
// in. In a search, a type, subtype or manufacturer of 0 matches anything.
struct QtComponentDescription {
    QtOSType type = 0;
    QtOSType subType = 0;
    QtOSType manufacturer = 0;
    uint32_t flags = 0;
    // Selects which bits of flags take part in a search; 0 means that flags are not compared.
    uint32_t flagsMask = 0;
};

struct QtCodecInfo {
    // Not a C string: the length byte allows up to 255 characters and no terminating zero is
    // promised.
    uint8_t typeName[256] = {};   // length byte, then the characters
    uint32_t vendor = 0;
    uint32_t decompressFlags = 0;
    uint32_t compressFlags = 0;
    uint32_t formatFlags = 0;
    int16_t minimumHeight = 0;
    int16_t minimumWidth = 0;
};

// Vertical comes before horizontal, so {0, 0, 1080, 1920} is 1920 wide and 1080 high. The 16-bit
// members limit coordinates to 32767.
struct QtRect {
    int16_t top = 0, left = 0, bottom = 0, right = 0;
};

// Splits QuickTime into pure virtual service calls, which each implementation answers, and handle
// calls with a ready implementation over a private map. Service calls returning int32_t follow the
// QuickTime convention of 0 for success, except ComponentFunctionImplemented, whose result is a
// yes or no. What a caller opens it must also end: instances with CloseComponent, worlds with
// DisposeGWorld, sequences with CDSequenceEnd and handles with DisposeHandle.
class QtPlatform {
public:
    // Selector of a compressor's settings dialog.
    static constexpr int16_t kRequestSettingsSelector = 11;
    // Size of a pixel-format record given to ICMSetPixelFormatInfo.
    static constexpr int kPixelFormatInfoSize = 100;

    QtPlatform();
    virtual ~QtPlatform();

    // True when the QuickTime client library initialised in this process.
    virtual bool Present() = 0;
    // Start with 0, then pass each result back in to continue; a result of 0 ends the search.
    virtual QtComponent FindNextComponent(QtComponent after, const QtComponentDescription* looking) = 0;
    virtual int32_t GetComponentInfo(QtComponent component, QtComponentDescription* description, QtHandle name,
                                     QtHandle info, QtHandle icon) = 0;
    virtual int32_t GetCodecInfo(QtCodecInfo* info, QtOSType type, QtComponent component) = 0;
    virtual int32_t GetComponentPublicResource(QtComponent component, QtOSType type, int16_t id,
                                               QtHandle* resource) = 0;
    virtual int32_t OpenComponent(QtComponent component, QtInstance* instance) = 0;
    virtual int32_t CloseComponent(QtInstance instance) = 0;
    // Non-zero means that the instance supports the selector, so 0 is a "no" and not a success
    // status.
    virtual int32_t ComponentFunctionImplemented(QtInstance instance, int16_t selector) = 0;
    virtual int32_t ImageCodecRequestSettings(QtInstance instance, QtHandle settings, const QtRect* rect,
                                              void* filter) = 0;
    virtual int32_t ImageCodecGetSettings(QtInstance instance, QtHandle settings) = 0;
    virtual int32_t ICMSetPixelFormatInfo(QtOSType format, const uint8_t* info) = 0;
    // The world draws straight into base, which stays the caller's memory and must outlive the
    // world.
    virtual int32_t QTNewGWorldFromPtr(QtGWorld* world, QtOSType format, const QtRect* rect, uintptr_t colorTable,
                                       uintptr_t device, uint32_t flags, void* base, int32_t rowBytes) = 0;
    // The pixmap belongs to the world, so it must not be used after DisposeGWorld.
    virtual QtPixMap GetGWorldPixMap(QtGWorld world) = 0;
    virtual void DisposeGWorld(QtGWorld world) = 0;
    // Starts a compression run and fills description, which a later decompression needs. Frames
    // follow through CompressSequenceFrame, and CDSequenceEnd closes the run.
    virtual int32_t CompressSequenceBegin(QtSequence* sequence, QtPixMap source, QtPixMap previous,
                                          const QtRect* sourceRect, const QtRect* previousRect, int16_t depth,
                                          QtOSType codecType, QtComponent codec, uint32_t spatialQuality,
                                          uint32_t temporalQuality, int32_t keyFrameRate, uintptr_t colorTable,
                                          uint16_t flags, QtHandle description) = 0;
    // Gives the worst-case size for the output buffer. Ask before compressing, as
    // CompressSequenceFrame is given no buffer capacity to respect.
    virtual int32_t GetMaxCompressionSize(QtPixMap source, const QtRect* rect, int16_t depth, uint32_t quality,
                                          QtOSType codecType, QtComponent codec, int32_t* size) = 0;
    virtual int32_t CompressSequenceFrame(QtSequence sequence, QtPixMap source, const QtRect* rect, uint16_t flags,
                                          uint8_t* data, int32_t* dataSize, uint8_t* similarity,
                                          void* completion) = 0;
    // Needs the image description made for the compressed data; the sequence is ended by
    // CDSequenceEnd, as for compression.
    virtual int32_t DecompressSequenceBeginS(QtSequence* sequence, QtHandle description, const uint8_t* data,
                                             int32_t size, QtGWorld port, uintptr_t device, const QtRect* sourceRect,
                                             const void* matrix, int16_t mode, uintptr_t mask, uint16_t flags,
                                             uint32_t accuracy, QtComponent codec) = 0;
    virtual int32_t DecompressSequenceFrameS(QtSequence sequence, const uint8_t* data, int32_t size,
                                             uint16_t inFlags, uint16_t* outFlags, void* completion) = 0;
    virtual int32_t CDSequenceEnd(QtSequence sequence) = 0;
    virtual int32_t AddImageDescriptionExtension(QtHandle description, QtHandle extension, QtOSType type) = 0;

    // Handles: relocatable blocks, 0 when none.
    virtual QtHandle NewHandle(int32_t size);
    virtual int32_t GetHandleSize(QtHandle handle);
    // The pointer goes into the block's own storage and is valid until that handle is resized or
    // disposed.
    virtual uint8_t* HandleBytes(QtHandle handle);
    virtual void SetHandleSize(QtHandle handle, int32_t size);
    virtual void DisposeHandle(QtHandle handle);
    // 16.16 fixed point.
    static int32_t Long2Fix(int32_t value) { return int32_t(uint32_t(value) << 16); }

    // Counts handles made and not yet disposed, including empty ones, so a leak shows up as a
    // count that does not return to its earlier value.
    size_t LiveHandles() const { return m_handles.size(); }

private:
    // Owns the bytes. Adding or erasing other handles does not move a block, since map nodes stay
    // in place.
    std::map<QtHandle, std::vector<uint8_t>> m_handles;
    // The next key to hand out; it only goes up.
    QtHandle m_next;
};
