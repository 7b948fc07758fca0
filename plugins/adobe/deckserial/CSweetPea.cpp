// The host-suite holder: acquisition in table order, all-or-nothing for the
// required suites, and the release of everything taken.
#include "plugins/adobe/deckserial/CSweetPea.h"

// Takes suites from the host through its basic suite and holds the pointers until they are
// released together. The Init methods all lead to Acquire, which walks this table and stores each
// suite in m_suites at its row's index. That index is also the row's mask bit and the number
// GetSuite takes, so reordering rows changes what callers select and receive. Release calls
// through the basic suite that Acquire kept, so that suite must still be alive then.
const CSweetPea::Row CSweetPea::kSuites[kSuiteCount] = {
    {"MediaCore Video Segment Suite", 3, false},
    {"PremierePlaymodRenderSuite", 5, false},
    {"Premiere Time Suite", 1, false},
    {"Premiere PPix Suite", 1, false},
    {"Premiere PPix 2 Suite", 2, false},
    {"Premiere Legacy Suite", 1, false},
    {"Premiere Clip Render Suite", 3, false},
    {"Premiere Scope Render Suite", 2, false},
    {"Premiere Playmod Audio Suite", 3, true},
    {"MediaCore App Info Suite", 3, false},
    {"Premiere Audio Suite", 1, true},
    {"Premiere PPix Creator Suite", 1, false},
    {"Premiere PPix Cache Suite", 3, false},
    {"Premiere Playmod Device Control Suite", 1, false},
    {"Premiere PPix Creator 2 Suite", 3, false},
    {"MediaCore StringSuite", 1, false},
    {"Premiere Image Processing Suite", 1, false},
    {"Captioning Suite", 1, true},
    {"MediaCore Playmod Overlay Suite", 3, true},
    {"Premiere Error Suite", 3, false},
    {"MediaCore Sequence Info Suite", 3, true},
};

CSweetPea::CSweetPea() = default;

CSweetPea::~CSweetPea() = default;

DeviceBasicSuite* CSweetPea::BasicSuiteOf(void* hostSuites)
{
    if (!hostSuites)
        return nullptr;
    const auto* utility =
        static_cast<const DeviceUtilityFuncs*>(DeviceGet<void*>(hostSuites, offsetof(DeviceHostSuites, utilityFuncs)));
    if (!utility || !utility->getBasicSuite)
        return nullptr;
    return utility->getBasicSuite();
}

int32_t CSweetPea::Acquire(DeviceBasicSuite* basic, uint32_t mask, bool strict)
{
    // A lenient call without a usable basic suite still returns 0, so success there doesn't mean
    // that a suite is held.
    if (!basic || !basic->acquireSuite)
        return strict ? -1 : 0;
    // Set before the loop because a strict failure midway calls Release, which does nothing while
    // this is null.
    m_basic = basic;
    for (int i = 0; i < kSuiteCount; ++i) {
        // Bit i selects row i: mask 0x5 takes rows 0 and 2.
        if (!(mask & (1u << i)))
            continue;
        const void* suite = nullptr;
        if (basic->acquireSuite(kSuites[i].name, kSuites[i].version, &suite) != 0 || !suite) {
            m_suites[i] = nullptr;
            // A missing optional suite, or any missing one in a lenient call, just leaves its slot
            // null.
            if (strict && !kSuites[i].optional) {
                Release();
                return -1;
            }
            continue;
        }
        m_suites[i] = suite;
    }
    return 0;
}

int32_t CSweetPea::InitFromSuites(void* hostSuites, uint32_t mask)
{
    return Acquire(BasicSuiteOf(hostSuites), mask, true);
}

int32_t CSweetPea::InitFromBasicSuite(DeviceBasicSuite* basicSuite, uint32_t mask)
{
    return Acquire(basicSuite, mask, false);
}

int32_t CSweetPea::InitFromRecord(void* record, uint32_t mask)
{
    return InitFromHostRecord(record, mask);
}

int32_t CSweetPea::InitFromHostRecord(void* record, uint32_t mask)
{
    if (!record)
        return -1;
    return InitFromSuites(DeviceGet<void*>(record, 12), mask);
}

int32_t CSweetPea::Release()
{
    // Null before an acquisition and after a release, so a repeated call is harmless.
    if (!m_basic)
        return 0;
    for (int i = 0; i < kSuiteCount; ++i) {
        if (!m_suites[i])
            continue;
        // The same row supplies name and version here as in Acquire, keeping the two calls paired.
        if (m_basic->releaseSuite)
            m_basic->releaseSuite(kSuites[i].name, kSuites[i].version);
        m_suites[i] = nullptr;
    }
    m_basic = nullptr;
    return 0;
}

bool CSweetPea::IsAcquired(int index) const
{
    return GetSuite(index) != nullptr;
}

const void* CSweetPea::GetSuite(int index) const
{
    return index >= 0 && index < kSuiteCount ? m_suites[index] : nullptr;
}
