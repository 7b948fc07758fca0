#include "sdk/src/VRDVersion.h"

__attribute__((weak)) const VRDVersionConstants& VRDBuildVersion()
{
    static const VRDVersionConstants kDefault = {0, 0, 0, "d", 0, "00/00/0000 +8:00:00:00"};
    return kDefault;
}

std::string GetVersionString(bool withDate)
{
    const VRDVersionConstants& v = VRDBuildVersion();
    std::string text = std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
                       std::to_string(v.point);
    if (v.buildType && v.buildType[0])
        text += std::string(" ") + v.buildType + std::to_string(v.buildNumber);
    if (withDate)
        text += std::string(" built on ") + (v.buildDate ? v.buildDate : "");
    return text;
}
