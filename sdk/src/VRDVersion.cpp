/*
 * Composes the version text from constants the build defines. GetVersionString fetches them
 * through VRDBuildVersion, so a strong definition linked in its place changes the text as well.
 */
#include "sdk/src/VRDVersion.h"

// The numbers come from the build (sdk/CMakeLists.txt).
#ifndef ZAV_SDK_MAJOR
#error "the SDK version is set by the build"
#endif

__attribute__((weak)) const VRDVersionConstants& VRDBuildVersion()
{
    static const VRDVersionConstants kBuild = {ZAV_SDK_MAJOR,      ZAV_SDK_MINOR,       ZAV_SDK_POINT,
                                               ZAV_SDK_BUILD_TYPE, ZAV_SDK_BUILD_NUMBER, ZAV_SDK_BUILD_DATE};
    return kBuild;
}

std::string GetVersionString(bool withDate)
{
    const VRDVersionConstants& v = VRDBuildVersion();
    std::string text = std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
                       std::to_string(v.point);
    // A null or empty build type drops the build number along with it.
    if (v.buildType && v.buildType[0])
        text += std::string(" ") + v.buildType + std::to_string(v.buildNumber);
    if (withDate)
        text += std::string(" built on ") + (v.buildDate ? v.buildDate : "");
    return text;
}
