// QuickTime codec module: offers QuickTime's installed image compressors
// and decompressors that its component table knows, one feature row per
// pixel format each handles; decodes through a decompression sequence into
// an offscreen graphics world over a frame buffer, encodes through a
// compression sequence, and shows a compressor's settings dialog. QuickTime
// is reached only through a QtPlatform; the production one reports it
// absent, so on this platform the module does not open.
#pragma once

#include "base/system/ZAVLock.h"
#include "media/processing/codecs/QtPlatform.h"
#include "media/processing/codecs/RynCodec.h"

#include <string>
#include <vector>

class RynCodecQt : public RynCodec {
public:
    struct Component {
        QtOSType type;
        const char* name;
        QtOSType subType;
        QtOSType manufacturer;
    };
    static constexpr int kComponentCount = 51;
    static const Component kComponents[kComponentCount];

    // Uses the platform's QuickTime interface (absent here).
    RynCodecQt();
    // Uses the given interface, which the caller keeps alive.
    explicit RynCodecQt(QtPlatform* platform);
    ~RynCodecQt() override;

    int Open() override;
    int Close() override;
    int Compress(RynData* source, RynData* target) override;
    int Decompress(RynData* source, RynData* target) override;
    int Configure(uint32_t ordinal, uint32_t valueHigh, uint32_t windowLow, uint32_t windowHigh) override;

    virtual int Prepare(RynData* source, RynData* target, int direction);
    virtual bool IsExcludedFourcc(uint32_t fourcc);
    virtual void ReportComponent(const char* name, QtOSType type, QtOSType subType, QtOSType manufacturer,
                                 bool known);

    // True when a table row matches type, subtype and manufacturer exactly
    // and the name without regard to case.
    static bool IsKnownComponent(QtOSType type, const char* name, QtOSType subType, QtOSType manufacturer);

    // The stored description bytes and the current sequence (for tests).
    const std::vector<uint8_t>& DescriptionCopy() const { return m_descriptionCopy; }
    QtSequence Sequence() const { return m_sequence; }
    QtHandle DescriptionHandle() const { return m_description; }

private:
    struct SavedSettings {
        QtOSType subType;
        QtOSType manufacturer;
        std::vector<uint8_t> bytes;
    };
    void EndSequence();
    void Enumerate(QtOSType type, bool compressor);
    QtHandle CopyToHandle(const uint8_t* bytes, size_t size);
    void AddExtension(QtOSType type, const std::vector<uint8_t>& bytes);

    QtPlatform* m_platform;
    QtPlatform* m_ownedPlatform;
    ZAVLock m_codingLock;
    int m_direction;
    QtSequence m_sequence;
    QtHandle m_description;
    uint8_t* m_frame;
    QtOSType m_frameFormat;
    int64_t m_frameSize;
    int64_t m_rowBytes;
    QtOSType m_codecType;
    int32_t m_maxCompressedSize;
    QtGWorld m_world;
    QtRect m_rect;
    std::vector<uint8_t> m_descriptionCopy;
    std::vector<SavedSettings> m_settings;
};
