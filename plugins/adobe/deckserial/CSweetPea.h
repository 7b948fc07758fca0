// CSweetPea: the holder of the video editor's named suites. It acquires the
// suites a selection mask chooses from its fixed table, by name and version,
// through the host's basic suite, and releases them all together.
#pragma once

#include "plugins/adobe/host/DeviceControlHost.h"

#include <cstdint>

class CSweetPea {
public:
    static constexpr int kSuiteCount = 21;
    struct Row {
        const char* name;
        int32_t version;
        bool optional;
    };
    static const Row kSuites[kSuiteCount];

    CSweetPea();
    virtual ~CSweetPea();
    CSweetPea(const CSweetPea&) = delete;
    CSweetPea& operator=(const CSweetPea&) = delete;

    // From the host suite interface of a device record.
    virtual int32_t InitFromSuites(void* hostSuites, uint32_t mask);
    // From the basic suite itself: a failed suite only stays null.
    virtual int32_t InitFromBasicSuite(DeviceBasicSuite* basicSuite, uint32_t mask);
    virtual int32_t InitFromRecord(void* record, uint32_t mask);
    // From another host record whose suite interface lies 12 bytes into it.
    virtual int32_t InitFromHostRecord(void* record, uint32_t mask);
    virtual int32_t Release();
    virtual bool IsAcquired(int index) const;
    virtual const void* GetSuite(int index) const;

    virtual const void* GetVideoSegmentSuite() const { return GetSuite(0); }
    virtual const void* GetPlaymodRenderSuite() const { return GetSuite(1); }
    virtual const void* GetTimeSuite() const { return GetSuite(2); }
    virtual const void* GetPPixSuite() const { return GetSuite(3); }
    virtual const void* GetPPix2Suite() const { return GetSuite(4); }
    virtual const void* GetLegacySuite() const { return GetSuite(5); }
    virtual const void* GetClipRenderSuite() const { return GetSuite(6); }
    virtual const void* GetScopeRenderSuite() const { return GetSuite(7); }
    virtual const void* GetPlaymodAudioSuite() const { return GetSuite(8); }
    virtual const void* GetAppInfoSuite() const { return GetSuite(9); }
    virtual const void* GetAudioSuite() const { return GetSuite(10); }
    virtual const void* GetPPixCreatorSuite() const { return GetSuite(11); }
    virtual const void* GetPPixCacheSuite() const { return GetSuite(12); }
    virtual const void* GetPlaymodDeviceControlSuite() const { return GetSuite(13); }
    virtual const void* GetPPixCreator2Suite() const { return GetSuite(14); }
    virtual const void* GetStringSuite() const { return GetSuite(15); }
    virtual const void* GetImageProcessingSuite() const { return GetSuite(16); }
    virtual const void* GetCaptioningSuite() const { return GetSuite(17); }
    virtual const void* GetPlaymodOverlaySuite() const { return GetSuite(18); }
    virtual const void* GetErrorSuite() const { return GetSuite(19); }
    virtual const void* GetSequenceInfoSuite() const { return GetSuite(20); }

private:
    static DeviceBasicSuite* BasicSuiteOf(void* hostSuites);
    int32_t Acquire(DeviceBasicSuite* basic, uint32_t mask, bool strict);

    const void* m_suites[kSuiteCount] = {};
    DeviceBasicSuite* m_basic = nullptr;  // kept for the release
};
