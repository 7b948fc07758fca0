// The settings table of the device settings store, in the order in which an
// apply programs the card: key, built-in default, where the default comes
// from, how the value reaches the card and how it is stored back.
#pragma once

#include <cstdint>

namespace devicesettings {

enum Kind : uint8_t {
    kVirtual,          // virtual register `reg`
    kHardware,         // hardware register `reg` with mask and shift
    kCardOp,           // a card operation named by `op`
    kSetter,           // one of the single-setting operations, named by `op`
    kStep,             // a step of the apply that is not a stored value, named by `op`
    kFixed,            // always programmed and stored as the built-in default (stored value not read)
    kLoadedOnly,       // programmed and stored with the loaded default (per-user value not read)
    kNotApplied,       // only stored back
    kLoadOnly,         // read by LoadDefaults only (a default of other rows, or a mixer key)
};

enum Store : uint8_t { kStoreSame, kStoreNone };

enum Op : uint8_t {
    kOpNone,
    kOpEveryFrame, kOpHOffset, kOpVOffset, kOpVideoFormat, kOpFrameBuffers, kOpVideoProcessing,
    kOpOutputTimecodeOffset, kOpOutputTimecodeType, kOpRP188, kOpVideoInput, kOpSecondaryFormat,
    kOpAudioInput, kOpAnalogLevel, kOpUpConvert, kOpPassLine21, kOpDownConvert, kOpIsoConvert,
    kOpMonitorOut, kOpColorSpaceMatrix, kOpDefaultOutputMode, kOpVideoLimiting, kOpDskMode,
    kOpBurnIn, kOpUseQt, kOpHdmiInRange, kOpHdmiOutRange, kOpHdmiAudioChannels, kOpHdmiAudioMap,
    kOpHdmiInputChannelCount, kOpHdmiOutStereo, kOpHdmiInputColorSpace, kOpHdmiColorSpaceCtrl,
    kOpHdmiProtocol, kOpTimelapseEnable, kOpTimelapseCaptureValue, kOpTimelapseCaptureUnits,
    kOpTimelapseIntervalValue, kOpTimelapseIntervalUnits, kOpPanMode, kOpPanH, kOpPanV,
    kOpLutPath, kOpLutType, kOpLutGain, kOpLutOffset, kOpUserLut, kOpOutputCheck,
};

struct Row {
    const char* key;          // key read (per user) and, for kLoadOnly rows, from the shared store
    int32_t builtIn;          // built-in default
    const char* defaultFrom;  // null: own loaded value; else the loaded value of this key
    Kind kind;
    Op op;
    uint32_t reg, mask, shift;
    bool flag;                // reduced to 0 or 1 before programming and storing
    Store store;
    const char* userKey;      // null: `key`; else the key written back and read back per user
};

const Row* Rows(int* count);
int FindRow(const char* key);

}  // namespace devicesettings
