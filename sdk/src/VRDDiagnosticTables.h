// Name tables behind the diagnostic texts (VRDDiagnosticTables.cpp).
#ifndef VRDDIAGNOSTICTABLES_H
#define VRDDIAGNOSTICTABLES_H

#include <cstddef>
#include <cstdint>

// The 64-bit value holds signed enumeration values and unsigned 32-bit register numbers alike, so
// a negative ID and a large register number can't be confused.
struct VRDNamedValue {
    int64_t value;
    const char* name;
};

// An array declared without a size has no length for its users, so each table comes with a count
// that must be passed along with it.
extern const VRDNamedValue kDeviceIdNames[];
extern const size_t kDeviceIdNamesCount;
extern const VRDNamedValue kVideoFormatNames[];
extern const size_t kVideoFormatNamesCount;
extern const VRDNamedValue kStandardNames[];
extern const size_t kStandardNamesCount;
extern const VRDNamedValue kFrameGeometryNames[];
extern const size_t kFrameGeometryNamesCount;
extern const VRDNamedValue kFrameRateNames[];
extern const size_t kFrameRateNamesCount;
extern const VRDNamedValue kReferenceSourceNames[];
extern const size_t kReferenceSourceNamesCount;
extern const VRDNamedValue kEveryFrameTaskModeNames[];
extern const size_t kEveryFrameTaskModeNamesCount;
extern const VRDNamedValue kWidgetNames[];
extern const size_t kWidgetNamesCount;
extern const VRDNamedValue kRegisterNames[];
extern const size_t kRegisterNamesCount;

#endif
