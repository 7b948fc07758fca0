// One row per board model holds everything the feature helpers answer; the
// helpers only look the row up.
#include "sdk/src/VRDDeviceFeatures.h"

#include <bitset>
#include <cstdlib>
#include <vector>

namespace {

enum MemoryGroup { kGroupA, kGroupB };

enum FeatureFlag : uint32_t {
    kCanDo96kHzAudio = 1u << 0,
    kCanDoAudioDMA = 1u << 1,
    kCanDoCapture = 1u << 2,
    kCanDoMultiFormat = 1u << 3,
    kCanDoPlayback = 1u << 4,
    kCanDoQuadFormats = 1u << 5,
    kHasAnalogAudioInput = 1u << 6,
    kHasCSCRegisterBlock = 1u << 7,
    kHasColorSpaceMatrixSelect = 1u << 8,
    kHasFeatureA = 1u << 9,
    kHasFeatureB = 1u << 10,
    kHasFeatureC = 1u << 11,
    kHasFeatureD = 1u << 12,
    kHasFeatureE = 1u << 13,
    kHasFeatureF = 1u << 14,
    kHasFeatureFlag08 = 1u << 15,
    kHasFeatureFlag100 = 1u << 16,
    kHasFeatureFlag400 = 1u << 17,
    kHasFeatureFlag80 = 1u << 18,
    kHasFeatureG = 1u << 19,
    kHasFeatureH = 1u << 20,
    kHasFeatureI = 1u << 21,
    kHasFeatureJ = 1u << 22,
    kHasFeatureK = 1u << 23,
    kHasFeatureL = 1u << 24,
    kHasLUTSelect = 1u << 25,
    kIsOndra4KOrTolvan4 = 1u << 26,
};

struct DeviceFeatureRow {
    VRDDeviceID id;
    MemoryGroup group;
    uint32_t flags;
    uint32_t numFrameBufferUnits, numFrameStores, numVideoInputs, numVideoOutputs;
    uint32_t numAnalogVideoInputs, numAnalogVideoOutputs, numHDMIVideoInputs,
        numHDMIVideoOutputs, numUpDownConverters;
    uint32_t numCSCs, numLUTs, lutVersion, numMixers, converterKind, hdmiVersion;
    uint32_t numAudioSystems, maxAudioChannels, numEmbeddedAudioInputChannels,
        numHDMIAudioInputChannels, numHDMIAudioOutputChannels;
    uint32_t audioChannelCountA, audioChannelCountB, audioChannelCountC, audioChannelCountD;
    uint32_t audioMemoryOffset, maxRegisterNumber, numSerialPorts;
    uint32_t deviceValueA, deviceValueB;
    uint32_t num3GInputStatus, numAudioSystemIndexes, numIndexedFeatureA, numIndexedFeatureB;
    // Lists of values such as "0-7, 12, 13"; empty: none.
    const char* frameBufferFormats;
    const char* videoFormats;
    const char* widgets;
};

const DeviceFeatureRow kDeviceFeatures[] = {
    {BOARD_ID_TOLVAN3, kGroupA,
     0,
     /* units, stores, in, out */ 32, 0, 0, 0,
     /* analog in/out, HDMI in/out, UDC */ 0, 0, 0, 0, 0,
     /* CSCs, LUTs, LUT version, mixers, converter kind, HDMI version */ 0, 0, 0, 0, 0, 0,
     /* audio systems, max channels, embedded in, HDMI in/out */ 0, 0, 0, 0, 0,
     /* audio channel counts A-D */ 0, 0, 0, 0,
     /* audio memory offset, max register, serial ports */ 0, 0, 0,
     /* device values A, B */ 0, 0,
     /* index counts: 3G input status, audio systems, A, B */ 0, 1, 0, 0,
     /* frame-buffer formats */ "",
     /* video formats */ "",
     /* widgets */ ""},
    {DEVICE_ID_VELMAR1, kGroupA,
     kCanDoCapture | kCanDoPlayback | kHasFeatureE,
     /* units, stores, in, out */ 32, 2, 1, 1,
     /* analog in/out, HDMI in/out, UDC */ 0, 0, 0, 0, 0,
     /* CSCs, LUTs, LUT version, mixers, converter kind, HDMI version */ 0, 0, 1, 0, 1, 0,
     /* audio systems, max channels, embedded in, HDMI in/out */ 1, 16, 16, 0, 0,
     /* audio channel counts A-D */ 0, 0, 0, 0,
     /* audio memory offset, max register, serial ports */ 0, 151, 1,
     /* device values A, B */ 2, 0x80000,
     /* index counts: 3G input status, audio systems, A, B */ 0, 1, 1, 0,
     /* frame-buffer formats */ "0, 1, 5",
     /* video formats */ "1-12, 15-17, 28-30, 32, 33",
     /* widgets */ "0, 1, 10, 16, 46"},
    {DEVICE_ID_RVI, kGroupA,
     kCanDo96kHzAudio | kCanDoCapture | kCanDoPlayback | kHasAnalogAudioInput | kHasColorSpaceMatrixSelect | kHasFeatureB | kHasFeatureD | kHasFeatureE | kHasFeatureF | kHasFeatureFlag100 | kHasFeatureFlag80 | kHasFeatureH | kHasFeatureI | kHasFeatureJ | kHasLUTSelect,
     /* units, stores, in, out */ 32, 2, 1, 1,
     /* analog in/out, HDMI in/out, UDC */ 1, 1, 1, 1, 1,
     /* CSCs, LUTs, LUT version, mixers, converter kind, HDMI version */ 2, 2, 1, 0, 1, 1,
     /* audio systems, max channels, embedded in, HDMI in/out */ 1, 8, 8, 8, 8,
     /* audio channel counts A-D */ 2, 2, 2, 2,
     /* audio memory offset, max register, serial ports */ 0, 235, 1,
     /* device values A, B */ 3, 0x10000,
     /* index counts: 3G input status, audio systems, A, B */ 1, 1, 1, 1,
     /* frame-buffer formats */ "0-7, 9, 11-13, 15, 16",
     /* video formats */ "1-30, 32-35",
     /* widgets */ "0, 1, 4-11, 16, 17, 31, 32, 34-36, 38, 46"},
    {BOARD_ID_RVI_DVI, kGroupA,
     0,
     /* units, stores, in, out */ 32, 0, 0, 0,
     /* analog in/out, HDMI in/out, UDC */ 0, 0, 0, 0, 0,
     /* CSCs, LUTs, LUT version, mixers, converter kind, HDMI version */ 0, 0, 0, 0, 0, 0,
     /* audio systems, max channels, embedded in, HDMI in/out */ 0, 0, 0, 0, 0,
     /* audio channel counts A-D */ 0, 0, 0, 0,
     /* audio memory offset, max register, serial ports */ 0, 0, 0,
     /* device values A, B */ 0, 0,
     /* index counts: 3G input status, audio systems, A, B */ 1, 1, 1, 1,
     /* frame-buffer formats */ "",
     /* video formats */ "",
     /* widgets */ ""},
    {BOARD_ID_RVI_T, kGroupA,
     0,
     /* units, stores, in, out */ 32, 0, 0, 0,
     /* analog in/out, HDMI in/out, UDC */ 0, 0, 0, 0, 0,
     /* CSCs, LUTs, LUT version, mixers, converter kind, HDMI version */ 0, 0, 0, 0, 0, 0,
     /* audio systems, max channels, embedded in, HDMI in/out */ 0, 0, 0, 0, 0,
     /* audio channel counts A-D */ 0, 0, 0, 0,
     /* audio memory offset, max register, serial ports */ 0, 0, 0,
     /* device values A, B */ 0, 0,
     /* index counts: 3G input status, audio systems, A, B */ 1, 1, 1, 1,
     /* frame-buffer formats */ "",
     /* video formats */ "",
     /* widgets */ ""},
    {DEVICE_ID_ONDRAEXPRESS, kGroupA,
     kCanDo96kHzAudio | kCanDoCapture | kCanDoPlayback | kHasAnalogAudioInput | kHasFeatureE | kHasFeatureF | kHasFeatureFlag100 | kHasFeatureFlag80 | kHasFeatureI,
     /* units, stores, in, out */ 16, 1, 1, 1,
     /* analog in/out, HDMI in/out, UDC */ 0, 1, 1, 1, 1,
     /* CSCs, LUTs, LUT version, mixers, converter kind, HDMI version */ 0, 0, 1, 0, 1, 1,
     /* audio systems, max channels, embedded in, HDMI in/out */ 1, 8, 8, 8, 8,
     /* audio channel counts A-D */ 2, 2, 0, 2,
     /* audio memory offset, max register, serial ports */ 0, 235, 1,
     /* device values A, B */ 2, 0x10000,
     /* index counts: 3G input status, audio systems, A, B */ 0, 1, 1, 1,
     /* frame-buffer formats */ "0, 1, 5, 9, 11",
     /* video formats */ "1-12, 17, 28-30, 32, 33",
     /* widgets */ "0, 8-10, 16, 32, 34-36, 39, 46"},
    {DEVICE_ID_VELMAR22, kGroupA,
     kCanDoCapture | kCanDoPlayback | kHasColorSpaceMatrixSelect | kHasFeatureFlag08 | kHasFeatureG,
     /* units, stores, in, out */ 64, 2, 2, 2,
     /* analog in/out, HDMI in/out, UDC */ 0, 0, 0, 0, 0,
     /* CSCs, LUTs, LUT version, mixers, converter kind, HDMI version */ 2, 0, 1, 2, 1, 0,
     /* audio systems, max channels, embedded in, HDMI in/out */ 2, 16, 16, 0, 0,
     /* audio channel counts A-D */ 0, 0, 0, 0,
     /* audio memory offset, max register, serial ports */ 0, 255, 2,
     /* device values A, B */ 3, 0x80000,
     /* index counts: 3G input status, audio systems, A, B */ 2, 2, 2, 2,
     /* frame-buffer formats */ "0-7, 12, 13, 15",
     /* video formats */ "1-30, 32-35",
     /* widgets */ "0, 1, 4, 5, 12, 13, 20, 21, 38, 46, 48"},
    {DEVICE_ID_TOLVAN3G, kGroupB,
     kCanDo96kHzAudio | kCanDoCapture | kCanDoPlayback | kHasAnalogAudioInput | kHasColorSpaceMatrixSelect | kHasFeatureA | kHasFeatureB | kHasFeatureC | kHasFeatureD | kHasFeatureF | kHasFeatureFlag08 | kHasFeatureFlag100 | kHasFeatureFlag80 | kHasFeatureG | kHasFeatureH | kHasFeatureI | kHasFeatureJ | kHasFeatureK | kHasFeatureL | kHasLUTSelect,
     /* units, stores, in, out */ 56, 2, 2, 2,
     /* analog in/out, HDMI in/out, UDC */ 0, 1, 0, 1, 1,
     /* CSCs, LUTs, LUT version, mixers, converter kind, HDMI version */ 2, 2, 1, 2, 1, 1,
     /* audio systems, max channels, embedded in, HDMI in/out */ 2, 16, 16, 0, 8,
     /* audio channel counts A-D */ 16, 16, 0, 0,
     /* audio memory offset, max register, serial ports */ 0, 255, 2,
     /* device values A, B */ 2, 0x10000,
     /* index counts: 3G input status, audio systems, A, B */ 2, 2, 2, 2,
     /* frame-buffer formats */ "0-7, 9, 11-13, 15, 16",
     /* video formats */ "1-30, 32-37, 64-68, 110-114",
     /* widgets */ "0, 1, 4-7, 12, 13, 20, 21, 25, 26, 29, 30, 32, 35, 36, 38, 39, 46, 48"},
    {DEVICE_ID_VELMAR3G, kGroupA,
     kCanDoCapture | kCanDoPlayback | kHasColorSpaceMatrixSelect | kHasFeatureE | kHasFeatureF | kHasFeatureG,
     /* units, stores, in, out */ 32, 2, 1, 1,
     /* analog in/out, HDMI in/out, UDC */ 0, 0, 0, 0, 0,
     /* CSCs, LUTs, LUT version, mixers, converter kind, HDMI version */ 2, 0, 1, 1, 1, 0,
     /* audio systems, max channels, embedded in, HDMI in/out */ 1, 16, 16, 0, 0,
     /* audio channel counts A-D */ 0, 0, 0, 0,
     /* audio memory offset, max register, serial ports */ 0, 251, 1,
     /* device values A, B */ 2, 0x80000,
     /* index counts: 3G input status, audio systems, A, B */ 1, 1, 1, 0,
     /* frame-buffer formats */ "0-7, 12, 13, 15",
     /* video formats */ "1-30, 32-35",
     /* widgets */ "0, 1, 4, 5, 12, 20, 38, 46"},
    {DEVICE_ID_TOLVAN3GQUAD, kGroupB,
     kCanDo96kHzAudio | kCanDoAudioDMA | kCanDoCapture | kCanDoPlayback | kCanDoQuadFormats | kHasAnalogAudioInput | kHasColorSpaceMatrixSelect | kHasFeatureA | kHasFeatureB | kHasFeatureC | kHasFeatureF | kHasFeatureFlag08 | kHasFeatureFlag80 | kHasFeatureG | kHasFeatureK | kHasLUTSelect,
     /* units, stores, in, out */ 64, 4, 4, 4,
     /* analog in/out, HDMI in/out, UDC */ 0, 1, 0, 1, 0,
     /* CSCs, LUTs, LUT version, mixers, converter kind, HDMI version */ 4, 4, 1, 2, 1, 1,
     /* audio systems, max channels, embedded in, HDMI in/out */ 4, 16, 16, 0, 8,
     /* audio channel counts A-D */ 16, 16, 0, 0,
     /* audio memory offset, max register, serial ports */ 0x20000000, 309, 2,
     /* device values A, B */ 2, 0x10000,
     /* index counts: 3G input status, audio systems, A, B */ 4, 4, 2, 2,
     /* frame-buffer formats */ "0-7, 9, 11-13, 15, 16",
     /* video formats */ "1-30, 32, 33, 80-93, 96, 97, 112, 113",
     /* widgets */ "0-7, 12-15, 20-23, 25, 26, 29, 30, 32, 35, 38, 39, 46, 48, 50-57"},
    {DEVICE_ID_RVE_PLUS, kGroupA,
     kCanDoCapture | kCanDoPlayback | kHasAnalogAudioInput | kHasColorSpaceMatrixSelect | kHasFeatureB | kHasFeatureF | kHasFeatureFlag100 | kHasFeatureFlag80 | kHasFeatureG | kHasFeatureH | kHasFeatureI | kHasFeatureK | kHasLUTSelect,
     /* units, stores, in, out */ 16, 2, 1, 2,
     /* analog in/out, HDMI in/out, UDC */ 1, 1, 0, 0, 1,
     /* CSCs, LUTs, LUT version, mixers, converter kind, HDMI version */ 1, 1, 1, 1, 1, 0,
     /* audio systems, max channels, embedded in, HDMI in/out */ 1, 8, 8, 0, 0,
     /* audio channel counts A-D */ 2, 2, 2, 2,
     /* audio memory offset, max register, serial ports */ 0, 239, 1,
     /* device values A, B */ 2, 0x10000,
     /* index counts: 3G input status, audio systems, A, B */ 0, 1, 0, 0,
     /* frame-buffer formats */ "0-7, 9, 11-13, 15, 16",
     /* video formats */ "1-17, 26-30, 32, 33",
     /* widgets */ "0, 1, 4, 6, 10, 16, 17, 31, 32, 36, 38, 39, 46"},
    {DEVICE_ID_ONDRAXT, kGroupA,
     kCanDo96kHzAudio | kCanDoCapture | kCanDoPlayback | kHasAnalogAudioInput | kHasColorSpaceMatrixSelect | kHasFeatureC | kHasFeatureD | kHasFeatureE | kHasFeatureF | kHasFeatureFlag08 | kHasFeatureFlag80 | kHasFeatureG | kHasFeatureH | kHasFeatureI | kHasFeatureJ | kHasFeatureK | kHasFeatureL | kHasLUTSelect,
     /* units, stores, in, out */ 24, 2, 2, 2,
     /* analog in/out, HDMI in/out, UDC */ 0, 1, 1, 1, 1,
     /* CSCs, LUTs, LUT version, mixers, converter kind, HDMI version */ 2, 2, 1, 1, 1, 1,
     /* audio systems, max channels, embedded in, HDMI in/out */ 2, 16, 16, 8, 8,
     /* audio channel counts A-D */ 0, 0, 0, 8,
     /* audio memory offset, max register, serial ports */ 0xc000000, 255, 1,
     /* device values A, B */ 2, 0x10000,
     /* index counts: 3G input status, audio systems, A, B */ 2, 2, 1, 1,
     /* frame-buffer formats */ "0-7, 9, 11-13, 15, 16",
     /* video formats */ "1-30, 32-35",
     /* widgets */ "0, 1, 4-7, 12, 13, 20, 21, 25, 26, 29, 30, 32, 34-36, 38, 39, 46"},
    {DEVICE_ID_VELMAR24, kGroupB,
     kCanDo96kHzAudio | kCanDoAudioDMA | kCanDoCapture | kCanDoPlayback | kCanDoQuadFormats | kHasColorSpaceMatrixSelect | kHasFeatureE | kHasFeatureFlag08 | kHasFeatureG | kHasFeatureK | kHasFeatureL | kHasLUTSelect,
     /* units, stores, in, out */ 64, 4, 4, 4,
     /* analog in/out, HDMI in/out, UDC */ 0, 0, 0, 0, 0,
     /* CSCs, LUTs, LUT version, mixers, converter kind, HDMI version */ 4, 4, 1, 2, 1, 0,
     /* audio systems, max channels, embedded in, HDMI in/out */ 4, 16, 16, 0, 0,
     /* audio channel counts A-D */ 0, 0, 0, 0,
     /* audio memory offset, max register, serial ports */ 0x20000000, 313, 2,
     /* device values A, B */ 2, 0x10000,
     /* index counts: 3G input status, audio systems, A, B */ 4, 4, 2, 2,
     /* frame-buffer formats */ "0-7, 12, 13, 15, 16",
     /* video formats */ "1-30, 32, 33, 80-93, 96, 97, 112, 113",
     /* widgets */ "0-7, 12-15, 20-23, 25, 26, 29, 30, 38, 46, 48, 50-57"},
    {DEVICE_ID_PLINQ, kGroupA,
     kCanDo96kHzAudio | kCanDoPlayback | kHasFeatureF | kHasFeatureFlag100 | kHasFeatureFlag80 | kHasFeatureK,
     /* units, stores, in, out */ 16, 1, 0, 1,
     /* analog in/out, HDMI in/out, UDC */ 0, 0, 0, 1, 0,
     /* CSCs, LUTs, LUT version, mixers, converter kind, HDMI version */ 0, 0, 1, 0, 1, 1,
     /* audio systems, max channels, embedded in, HDMI in/out */ 1, 8, 0, 0, 8,
     /* audio channel counts A-D */ 0, 0, 0, 0,
     /* audio memory offset, max register, serial ports */ 0, 235, 0,
     /* device values A, B */ 2, 0x10000,
     /* index counts: 3G input status, audio systems, A, B */ 0, 1, 0, 0,
     /* frame-buffer formats */ "0, 1, 5, 9, 11",
     /* video formats */ "1-17, 26-30, 32, 33",
     /* widgets */ "0, 16, 35, 39, 46"},
    {DEVICE_ID_ONDRA4K, kGroupB,
     kCanDo96kHzAudio | kCanDoAudioDMA | kCanDoCapture | kCanDoMultiFormat | kCanDoPlayback | kCanDoQuadFormats | kHasAnalogAudioInput | kHasColorSpaceMatrixSelect | kHasFeatureC | kHasFeatureE | kHasFeatureF | kHasFeatureFlag08 | kHasFeatureFlag400 | kHasFeatureG | kHasFeatureL | kHasLUTSelect | kIsOndra4KOrTolvan4,
     /* units, stores, in, out */ 111, 4, 4, 5,
     /* analog in/out, HDMI in/out, UDC */ 0, 0, 1, 1, 0,
     /* CSCs, LUTs, LUT version, mixers, converter kind, HDMI version */ 5, 5, 1, 2, 1, 2,
     /* audio systems, max channels, embedded in, HDMI in/out */ 4, 16, 16, 8, 8,
     /* audio channel counts A-D */ 0, 0, 0, 8,
     /* audio memory offset, max register, serial ports */ 0x37800000, 511, 1,
     /* device values A, B */ 2, 0x10000,
     /* index counts: 3G input status, audio systems, A, B */ 5, 4, 1, 1,
     /* frame-buffer formats */ "0-7, 9, 11-13, 15, 16, 24, 25",
     /* video formats */ "1-20, 22-30, 32, 33, 36, 37, 80-93, 96, 97, 100-107, 110-116",
     /* widgets */ "0-7, 12-15, 20-23, 25, 26, 29, 30, 38, 46, 48, 50-64, 94-97"},
    {DEVICE_ID_ONDRA4KUFC, kGroupB,
     kCanDo96kHzAudio | kCanDoAudioDMA | kCanDoCapture | kCanDoPlayback | kHasAnalogAudioInput | kHasColorSpaceMatrixSelect | kHasFeatureC | kHasFeatureD | kHasFeatureE | kHasFeatureF | kHasFeatureFlag08 | kHasFeatureFlag400 | kHasFeatureFlag80 | kHasFeatureG | kHasFeatureH | kHasFeatureI | kHasFeatureJ | kHasFeatureL | kHasLUTSelect,
     /* units, stores, in, out */ 111, 2, 2, 3,
     /* analog in/out, HDMI in/out, UDC */ 0, 0, 1, 1, 1,
     /* CSCs, LUTs, LUT version, mixers, converter kind, HDMI version */ 3, 3, 1, 2, 2, 3,
     /* audio systems, max channels, embedded in, HDMI in/out */ 2, 16, 16, 8, 8,
     /* audio channel counts A-D */ 0, 16, 0, 8,
     /* audio memory offset, max register, serial ports */ 0x37800000, 375, 1,
     /* device values A, B */ 2, 0x10000,
     /* index counts: 3G input status, audio systems, A, B */ 5, 2, 1, 1,
     /* frame-buffer formats */ "0-7, 9, 11-13, 15, 16",
     /* video formats */ "1-30, 32-35",
     /* widgets */ "0, 1, 4-7, 12, 13, 20, 21, 25, 26, 29, 30, 36, 38, 39, 46, 48, 60-63, 92, 93"},
    {DEVICE_ID_TOLVAN4, kGroupB,
     kCanDo96kHzAudio | kCanDoAudioDMA | kCanDoCapture | kCanDoMultiFormat | kCanDoPlayback | kCanDoQuadFormats | kHasAnalogAudioInput | kHasCSCRegisterBlock | kHasColorSpaceMatrixSelect | kHasFeatureB | kHasFeatureC | kHasFeatureF | kHasFeatureFlag08 | kHasFeatureFlag400 | kHasFeatureG | kHasFeatureI | kHasFeatureL | kHasLUTSelect | kIsOndra4KOrTolvan4,
     /* units, stores, in, out */ 111, 4, 4, 4,
     /* analog in/out, HDMI in/out, UDC */ 0, 1, 0, 1, 0,
     /* CSCs, LUTs, LUT version, mixers, converter kind, HDMI version */ 5, 5, 1, 2, 1, 2,
     /* audio systems, max channels, embedded in, HDMI in/out */ 4, 16, 16, 0, 8,
     /* audio channel counts A-D */ 16, 16, 0, 0,
     /* audio memory offset, max register, serial ports */ 0x37800000, 511, 1,
     /* device values A, B */ 2, 0x10000,
     /* index counts: 3G input status, audio systems, A, B */ 4, 4, 2, 2,
     /* frame-buffer formats */ "0-7, 9, 11-13, 15, 16, 24, 25",
     /* video formats */ "1-20, 22-30, 32, 33, 36, 37, 64-68, 80-93, 96, 97, 100-107, 110-116",
     /* widgets */ "0-7, 12-15, 20-23, 25, 26, 29, 30, 32, 38, 46, 48, 50-57, 59, 61, 62, 64, 94-97"},
    {DEVICE_ID_TOLVAN4UFC, kGroupB,
     kCanDo96kHzAudio | kCanDoAudioDMA | kCanDoCapture | kCanDoPlayback | kHasAnalogAudioInput | kHasColorSpaceMatrixSelect | kHasFeatureB | kHasFeatureC | kHasFeatureD | kHasFeatureF | kHasFeatureFlag08 | kHasFeatureFlag400 | kHasFeatureFlag80 | kHasFeatureG | kHasFeatureH | kHasFeatureI | kHasFeatureJ | kHasFeatureL | kHasLUTSelect,
     /* units, stores, in, out */ 111, 2, 2, 2,
     /* analog in/out, HDMI in/out, UDC */ 0, 1, 0, 1, 1,
     /* CSCs, LUTs, LUT version, mixers, converter kind, HDMI version */ 2, 2, 1, 2, 2, 3,
     /* audio systems, max channels, embedded in, HDMI in/out */ 2, 16, 16, 0, 8,
     /* audio channel counts A-D */ 16, 16, 0, 0,
     /* audio memory offset, max register, serial ports */ 0x37800000, 358, 1,
     /* device values A, B */ 2, 0x10000,
     /* index counts: 3G input status, audio systems, A, B */ 4, 2, 2, 2,
     /* frame-buffer formats */ "0-7, 9, 11-13, 15, 16",
     /* video formats */ "1-30, 32-35",
     /* widgets */ "0, 1, 4-7, 12, 13, 20, 21, 25, 26, 29, 30, 32, 36, 38, 39, 46, 48, 63, 93"},
    {DEVICE_ID_VELMAR88, kGroupB,
     kCanDo96kHzAudio | kCanDoAudioDMA | kCanDoCapture | kCanDoMultiFormat | kCanDoPlayback | kCanDoQuadFormats | kHasCSCRegisterBlock | kHasColorSpaceMatrixSelect | kHasFeatureC | kHasFeatureE | kHasFeatureF | kHasFeatureFlag08 | kHasFeatureFlag400 | kHasFeatureG | kHasFeatureL | kHasLUTSelect,
     /* units, stores, in, out */ 111, 8, 8, 8,
     /* analog in/out, HDMI in/out, UDC */ 0, 0, 0, 0, 0,
     /* CSCs, LUTs, LUT version, mixers, converter kind, HDMI version */ 8, 8, 2, 4, 1, 0,
     /* audio systems, max channels, embedded in, HDMI in/out */ 8, 16, 16, 0, 0,
     /* audio channel counts A-D */ 0, 0, 0, 0,
     /* audio memory offset, max register, serial ports */ 0x40000000, 511, 1,
     /* device values A, B */ 2, 0x10000,
     /* index counts: 3G input status, audio systems, A, B */ 8, 8, 2, 1,
     /* frame-buffer formats */ "0-7, 9, 11-13, 15, 16",
     /* video formats */ "1-20, 22-30, 32, 33, 36, 37, 64-68, 80-93, 96, 97, 100-107, 110-116",
     /* widgets */ "0-7, 12-15, 20-23, 25, 26, 29, 30, 38, 46, 48, 50-57, 61-63, 65-91, 94-97"},
    {DEVICE_ID_VELMAR44, kGroupB,
     kCanDo96kHzAudio | kCanDoAudioDMA | kCanDoCapture | kCanDoMultiFormat | kCanDoPlayback | kCanDoQuadFormats | kHasCSCRegisterBlock | kHasColorSpaceMatrixSelect | kHasFeatureC | kHasFeatureE | kHasFeatureF | kHasFeatureFlag08 | kHasFeatureFlag400 | kHasFeatureG | kHasFeatureL | kHasLUTSelect,
     /* units, stores, in, out */ 111, 4, 4, 4,
     /* analog in/out, HDMI in/out, UDC */ 0, 0, 0, 0, 0,
     /* CSCs, LUTs, LUT version, mixers, converter kind, HDMI version */ 4, 4, 2, 2, 1, 0,
     /* audio systems, max channels, embedded in, HDMI in/out */ 4, 16, 16, 0, 0,
     /* audio channel counts A-D */ 0, 0, 0, 0,
     /* audio memory offset, max register, serial ports */ 0x40000000, 511, 1,
     /* device values A, B */ 2, 0x10000,
     /* index counts: 3G input status, audio systems, A, B */ 4, 4, 2, 1,
     /* frame-buffer formats */ "0-7, 9, 11-13, 15, 16",
     /* video formats */ "1-20, 22-30, 32, 33, 36, 37, 64-68, 80-93, 96, 97, 100-107, 110-116",
     /* widgets */ "0-7, 12-15, 20-23, 25, 26, 29, 30, 38, 46, 48, 50-57, 94-97"},
};

const char* const kWidgetNames[VRD_WGT_NONE + 1] = {
    "FB1", "FB2", "FB3", "FB4", "CSC1", "CSC2", "LUT1", "LUT2", "FS1", "FS2",
    "SDIIn1", "SDIIn2", "3GSDIIn1", "3GSDIIn2", "3GSDIIn3", "3GSDIIn4",
    "SDIOut1", "SDIOut2", "SDIOut3", "SDIOut4", "3GSDIOut1", "3GSDIOut2", "3GSDIOut3", "3GSDIOut4",
    "DLIn1", "DLv2In1", "DLv2In2", "DLOut1", "DLOut2", "DLv2Out1", "DLv2Out2",
    "AnlgIn1", "AnlgOut1", "AnlgCompOut1", "HDMIIn1", "HDMIOut1", "UDC1", "UDC2", "Mixer1",
    "Compress1", "ProcAmp1", "WaterMrkr1", "WaterMrkr1", "IICT1", "IICT2", "TestPat1", "GenLock",
    "DCIMixer1", "Mixer2", "StereoComp", "LUT3", "LUT4", "DLv2In3", "DLV2In4", "DLv2Out3",
    "DLv2Out4", "CSC3", "CSC4", "HDMIv2In1", "HDMIv2Out2", "SDIMonOut1", "CSC5", "LUT5",
    "DLv2Out5", "4KDC", "3GSDIIn5", "3GSDIIn6", "3GSDIIn7", "3GSDIIn8",
    "3GSDIOut5", "3GSDIOut6", "3GSDIOut7", "3GSDIOut8", "DLv2In5", "DLv2In6", "DLv2In7", "DLv2In8",
    "DLv2Out6", "DLv2Out7", "DLv2Out8", "CSC6", "CSC7", "CSC8", "LUT6", "LUT7", "LUT8",
    "Mixer3", "Mixer4", "FB5", "FB6", "FB7", "FB8", "HDMIv3In1", "HDMIv3Out1",
    "425Mux1", "425Mux2", "425Mux3", "425Mux4", "???",
};

const uint32_t kFrameBufferUnitSize = 0x800000;

typedef std::bitset<128> ValueSet;

// Parses "0-7, 12, 13" into a set of values.
ValueSet ParseValueList(const char* text)
{
    ValueSet set;
    const char* p = text;
    while (*p) {
        char* end = nullptr;
        const long first = std::strtol(p, &end, 10);
        long last = first;
        p = end;
        if (*p == '-') {
            last = std::strtol(p + 1, &end, 10);
            p = end;
        }
        for (long v = first; v <= last && v < long(set.size()); ++v)
            set.set(size_t(v));
        while (*p == ',' || *p == ' ')
            ++p;
    }
    return set;
}

struct DeviceValueSets {
    ValueSet frameBufferFormats;
    ValueSet videoFormats;
    ValueSet widgets;
};

const size_t kNumDevices = sizeof(kDeviceFeatures) / sizeof(kDeviceFeatures[0]);

// The list texts parsed once, in table order.
const std::vector<DeviceValueSets>& ValueSets()
{
    static const std::vector<DeviceValueSets> sets = [] {
        std::vector<DeviceValueSets> s(kNumDevices);
        for (size_t i = 0; i < kNumDevices; ++i) {
            s[i].frameBufferFormats = ParseValueList(kDeviceFeatures[i].frameBufferFormats);
            s[i].videoFormats = ParseValueList(kDeviceFeatures[i].videoFormats);
            s[i].widgets = ParseValueList(kDeviceFeatures[i].widgets);
        }
        return s;
    }();
    return sets;
}

const DeviceFeatureRow* Row(VRDDeviceID deviceID)
{
    for (const DeviceFeatureRow& row : kDeviceFeatures) {
        if (row.id == deviceID)
            return &row;
    }
    return nullptr;
}

const DeviceValueSets* Sets(VRDDeviceID deviceID)
{
    const DeviceFeatureRow* row = Row(deviceID);
    return row ? &ValueSets()[size_t(row - kDeviceFeatures)] : nullptr;
}

bool HasFlag(VRDDeviceID deviceID, FeatureFlag flag)
{
    const DeviceFeatureRow* row = Row(deviceID);
    return row && (row->flags & flag) != 0;
}

uint32_t Count(VRDDeviceID deviceID, uint32_t DeviceFeatureRow::*field)
{
    const DeviceFeatureRow* row = Row(deviceID);
    return row ? row->*field : 0;
}

bool InSet(VRDDeviceID deviceID, ValueSet DeviceValueSets::*field, int32_t value)
{
    const DeviceValueSets* sets = Sets(deviceID);
    return sets && value >= 0 && size_t(value) < ValueSet().size() && (sets->*field).test(size_t(value));
}

bool InGroup(VRDDeviceID deviceID, MemoryGroup group)
{
    const DeviceFeatureRow* row = Row(deviceID);
    return row && row->group == group;
}

bool Is2048WideGeometry(VRDFrameGeometry g)
{
    return g >= VRD_FG_2048x1080 && g <= VRD_FG_2048x1112;
}

}  // namespace

bool DeviceCanDo96kHzAudio(VRDDeviceID id) { return HasFlag(id, kCanDo96kHzAudio); }
bool DeviceCanDoAudioDMA(VRDDeviceID id) { return HasFlag(id, kCanDoAudioDMA); }
bool DeviceCanDoCapture(VRDDeviceID id) { return HasFlag(id, kCanDoCapture); }
bool DeviceCanDoMultiFormat(VRDDeviceID id) { return HasFlag(id, kCanDoMultiFormat); }
bool DeviceCanDoPlayback(VRDDeviceID id) { return HasFlag(id, kCanDoPlayback); }
bool DeviceCanDoQuadFormats(VRDDeviceID id) { return HasFlag(id, kCanDoQuadFormats); }
bool DeviceHasAnalogAudioInput(VRDDeviceID id) { return HasFlag(id, kHasAnalogAudioInput); }
bool DeviceHasCSCRegisterBlock(VRDDeviceID id) { return HasFlag(id, kHasCSCRegisterBlock); }
bool DeviceHasColorSpaceMatrixSelect(VRDDeviceID id) { return HasFlag(id, kHasColorSpaceMatrixSelect); }
bool DeviceHasFeatureA(VRDDeviceID id) { return HasFlag(id, kHasFeatureA); }
bool DeviceHasFeatureB(VRDDeviceID id) { return HasFlag(id, kHasFeatureB); }
bool DeviceHasFeatureC(VRDDeviceID id) { return HasFlag(id, kHasFeatureC); }
bool DeviceHasFeatureD(VRDDeviceID id) { return HasFlag(id, kHasFeatureD); }
bool DeviceHasFeatureE(VRDDeviceID id) { return HasFlag(id, kHasFeatureE); }
bool DeviceHasFeatureF(VRDDeviceID id) { return HasFlag(id, kHasFeatureF); }
bool DeviceHasFeatureFlag08(VRDDeviceID id) { return HasFlag(id, kHasFeatureFlag08); }
bool DeviceHasFeatureFlag100(VRDDeviceID id) { return HasFlag(id, kHasFeatureFlag100); }
bool DeviceHasFeatureFlag400(VRDDeviceID id) { return HasFlag(id, kHasFeatureFlag400); }
bool DeviceHasFeatureFlag80(VRDDeviceID id) { return HasFlag(id, kHasFeatureFlag80); }
bool DeviceHasFeatureG(VRDDeviceID id) { return HasFlag(id, kHasFeatureG); }
bool DeviceHasFeatureH(VRDDeviceID id) { return HasFlag(id, kHasFeatureH); }
bool DeviceHasFeatureI(VRDDeviceID id) { return HasFlag(id, kHasFeatureI); }
bool DeviceHasFeatureJ(VRDDeviceID id) { return HasFlag(id, kHasFeatureJ); }
bool DeviceHasFeatureK(VRDDeviceID id) { return HasFlag(id, kHasFeatureK); }
bool DeviceHasFeatureL(VRDDeviceID id) { return HasFlag(id, kHasFeatureL); }
bool DeviceHasLUTSelect(VRDDeviceID id) { return HasFlag(id, kHasLUTSelect); }
bool DeviceIsOndra4KOrTolvan4(VRDDeviceID id) { return HasFlag(id, kIsOndra4KOrTolvan4); }

uint32_t GetAudioChannelCountA(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::audioChannelCountA); }
uint32_t GetAudioChannelCountB(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::audioChannelCountB); }
uint32_t GetAudioChannelCountC(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::audioChannelCountC); }
uint32_t GetAudioChannelCountD(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::audioChannelCountD); }
uint32_t GetAudioMemoryOffset(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::audioMemoryOffset); }
uint32_t GetConverterKind(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::converterKind); }
uint32_t GetDeviceValueA(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::deviceValueA); }
uint32_t GetDeviceValueB(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::deviceValueB); }
uint32_t GetHDMIVersion(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::hdmiVersion); }
uint32_t GetLUTVersion(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::lutVersion); }
uint32_t GetMaxAudioChannels(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::maxAudioChannels); }
uint32_t GetMaxRegisterNumber(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::maxRegisterNumber); }
uint32_t GetNumAnalogVideoInputs(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::numAnalogVideoInputs); }
uint32_t GetNumAnalogVideoOutputs(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::numAnalogVideoOutputs); }
uint32_t GetNumAudioSystems(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::numAudioSystems); }
uint32_t GetNumCSCs(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::numCSCs); }
uint32_t GetNumEmbeddedAudioInputChannels(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::numEmbeddedAudioInputChannels); }
uint32_t GetNumFrameBufferUnits(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::numFrameBufferUnits); }
uint32_t GetNumFrameStores(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::numFrameStores); }
uint32_t GetNumHDMIAudioInputChannels(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::numHDMIAudioInputChannels); }
uint32_t GetNumHDMIAudioOutputChannels(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::numHDMIAudioOutputChannels); }
uint32_t GetNumHDMIVideoInputs(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::numHDMIVideoInputs); }
uint32_t GetNumHDMIVideoOutputs(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::numHDMIVideoOutputs); }
uint32_t GetNumLUTs(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::numLUTs); }
uint32_t GetNumMixers(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::numMixers); }
uint32_t GetNumSerialPorts(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::numSerialPorts); }
uint32_t GetNumUpDownConverters(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::numUpDownConverters); }
uint32_t GetNumVideoInputs(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::numVideoInputs); }
uint32_t GetNumVideoOutputs(VRDDeviceID id) { return Count(id, &DeviceFeatureRow::numVideoOutputs); }

bool DeviceCanDoFunction(VRDDeviceID id, int function)
{
    switch (function) {
    case VRD_FUNCTION_FORMAT_CONVERTER: return GetNumUpDownConverters(id) > 0;
    case VRD_FUNCTION_QUADRANT_OUTPUT5: return GetNumVideoOutputs(id) >= 5 && DeviceCanDoQuadFormats(id);
    case VRD_FUNCTION_SDI_OUTPUT5: return GetNumVideoOutputs(id) >= 5;
    case VRD_FUNCTION_LUT_BANKS_8_9: return GetNumLUTs(id) >= 5;
    case VRD_FUNCTION_4K_QUARTER_OUTPUT: return DeviceCanDoQuadFormats(id) && GetNumHDMIVideoOutputs(id) > 0;
    default: return false;
    }
}

bool DeviceHas3GInputStatus(VRDDeviceID id, uint32_t input)
{
    return input < Count(id, &DeviceFeatureRow::num3GInputStatus);
}

bool DeviceHasAudioSystem(VRDDeviceID id, uint32_t audioSystem)
{
    // Every model, known or not, has the first audio system.
    return audioSystem == 0 || audioSystem < Count(id, &DeviceFeatureRow::numAudioSystemIndexes);
}

bool DeviceHasIndexedFeatureA(VRDDeviceID id, uint32_t index)
{
    return index < Count(id, &DeviceFeatureRow::numIndexedFeatureA);
}

bool DeviceHasIndexedFeatureB(VRDDeviceID id, uint32_t index)
{
    return index < Count(id, &DeviceFeatureRow::numIndexedFeatureB);
}

bool DeviceHasSerialPort(VRDDeviceID id, uint32_t port)
{
    return port < GetNumSerialPorts(id);
}

bool DeviceCanDoFrameBufferFormat(VRDDeviceID id, VRDFrameBufferFormat format)
{
    return InSet(id, &DeviceValueSets::frameBufferFormats, format);
}

bool DeviceCanDoVideoFormat(VRDDeviceID id, VRDVideoFormat format)
{
    return InSet(id, &DeviceValueSets::videoFormats, format);
}

bool DeviceCanDoWidget(VRDDeviceID id, VRDWidgetID widget)
{
    return InSet(id, &DeviceValueSets::widgets, widget);
}

std::string WidgetIDToString(VRDWidgetID widget)
{
    if (widget < 0 || widget > VRD_WGT_NONE)
        return kWidgetNames[VRD_WGT_NONE];
    return kWidgetNames[widget];
}

uint32_t GetFrameBufferUnitSize(VRDDeviceID id)
{
    return Row(id) ? kFrameBufferUnitSize : 0;
}

uint32_t GetFrameBufferSize(VRDDeviceID id, VRDFrameGeometry geometry, VRDFrameBufferFormat format)
{
    uint32_t units = 0;
    if (InGroup(id, kGroupA)) {
        units = (geometry == VRD_FG_1920x1112 || Is2048WideGeometry(geometry)) ? 2 : 1;
    } else if (InGroup(id, kGroupB)) {
        const bool deep = format == VRD_FBF_48BIT_RGB || format == VRD_FBF_10BIT_ARGB ||
                          format == VRD_FBF_16BIT_ARGB;
        switch (geometry) {
        case VRD_FG_1920x1080:
            units = deep ? 2 : 1;
            break;
        case VRD_FG_1920x1114:
        case VRD_FG_2048x1114:
        case VRD_FG_1920x1112:
        case VRD_FG_2048x1080:
        case VRD_FG_2048x1556:
        case VRD_FG_2048x1588:
        case VRD_FG_2048x1112:
            units = format == VRD_FBF_16BIT_ARGB ? 4 : 2;
            break;
        case VRD_FG_4x1920x1080:
            units = (format == VRD_FBF_48BIT_RGB || format == VRD_FBF_10BIT_ARGB) ? 8 : 4;
            break;
        case VRD_FG_4x2048x1080:
            switch (format) {
            case VRD_FBF_ARGB:
            case VRD_FBF_RGBA:
            case VRD_FBF_10BIT_RGB:
            case VRD_FBF_ABGR:
            case VRD_FBF_10BIT_DPX:
            case VRD_FBF_10BIT_DPX_LITTLEENDIAN:
            case VRD_FBF_48BIT_RGB:
            case VRD_FBF_10BIT_ARGB: units = 8; break;
            default: units = 4; break;
            }
            break;
        default:
            units = 1;
            break;
        }
    }
    return units * GetFrameBufferUnitSize(id);
}

namespace {

// Frame buffers stop below the audio area: the 8 MiB blocks under the audio
// base that audio DMA can reach (systems 1-8) or, on models without audio
// DMA, one block per audio system. A frame counted there would be
// overwritten by audio, and audio by the frame.
uint32_t FrameUnitsBelowAudio(VRDDeviceID id)
{
    const uint32_t units = GetNumFrameBufferUnits(id);
    const uint32_t base = GetAudioMemoryOffset(id);
    if (base == 0)
        return units;
    const uint32_t blocks = DeviceCanDoAudioDMA(id) ? 8 : GetNumAudioSystems(id);
    const uint32_t baseUnits = base / kFrameBufferUnitSize;
    const uint32_t floor = baseUnits > blocks ? baseUnits - blocks : 0;
    return units < floor ? units : floor;
}

}  // namespace

uint32_t GetNumFrameBuffers(VRDDeviceID id, VRDFrameGeometry geometry, VRDFrameBufferFormat format,
                            uint32_t* remainder)
{
    uint32_t divisor = 1;
    if (InGroup(id, kGroupA)) {
        divisor = (geometry == VRD_FG_1920x1112 || Is2048WideGeometry(geometry)) ? 2 : 1;
    } else if (InGroup(id, kGroupB)) {
        const bool deep = format == VRD_FBF_48BIT_RGB || format == VRD_FBF_10BIT_ARGB ||
                          format == VRD_FBF_16BIT_ARGB;
        switch (geometry) {
        case VRD_FG_1920x1080:
        case VRD_FG_4x1920x1080:
            divisor = deep ? 2 : 1;
            break;
        case VRD_FG_1920x1114:
        case VRD_FG_2048x1114:
        case VRD_FG_1920x1112:
        case VRD_FG_2048x1080:
        case VRD_FG_2048x1556:
        case VRD_FG_2048x1588:
        case VRD_FG_2048x1112:
        case VRD_FG_4x2048x1080:
            divisor = format == VRD_FBF_16BIT_ARGB ? 4 : 2;
            break;
        default:
            divisor = 1;
            break;
        }
        if (geometry == VRD_FG_4x1920x1080 || geometry == VRD_FG_4x2048x1080)
            divisor *= 4;
    }
    // A 48-bit RGB frame takes at least two units.  The four-quadrant
    // geometries keep their larger divisor so that the count matches the 8
    // units GetFrameBufferSize reserves; a divisor of 2 there would promise
    // more frames than the memory holds.
    if (format == VRD_FBF_48BIT_RGB && divisor < 2)
        divisor = 2;
    const uint32_t units = FrameUnitsBelowAudio(id);
    if (remainder)
        *remainder = units % divisor;
    return units / divisor;
}

int32_t GetUsableFrameCount(VRDDeviceID id, VRDFrameGeometry geometry, VRDFrameBufferFormat format)
{
    return int32_t(GetNumFrameBuffers(id, geometry, format)) - 2;
}
