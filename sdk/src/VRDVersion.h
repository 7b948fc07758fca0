// The SDK version text.  The SDK carries the build's own numbers (set by
// the build), and a deliverable that needs its own defines VRDBuildVersion()
// (a strong definition replaces the SDK's weak one).
#ifndef VRDVERSION_H
#define VRDVERSION_H

#include <cstdint>
#include <string>

struct VRDVersionConstants {
    uint32_t major;
    uint32_t minor;
    uint32_t point;
    const char* buildType;  // empty: no build part in the text
    uint32_t buildNumber;
    const char* buildDate;
};

const VRDVersionConstants& VRDBuildVersion();

// "major.minor.point", then " <type><number>" when the build type is not
// empty, then " built on <date>" when asked.
std::string GetVersionString(bool withDate);

#endif
