// The image editor's export-module interface as this plug-in sees it: the
// C-linkage entry point, selectors, result codes, the about and export
// records, handle procedures, descriptor procedures and the suites acquired
// through the basic suite. The editor itself does not exist here; the test
// host serves this interface, and the static_asserts pin the layouts both
// sides compile against.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct PIHandleBlock;
typedef PIHandleBlock* PIHandle;
typedef int16_t PIOSErr;

enum : int16_t {
    kPIExportSelectorAbout = 0,
    kPIExportSelectorStart = 1,
    kPIExportSelectorContinue = 2,
    kPIExportSelectorFinish = 3,
    kPIExportSelectorPrepare = 4,
};

enum : int16_t {
    kPINoErr = 0,
    kPIUserCanceledErr = -128,
    kPIMemFullErr = -108,
    kPIExportBadModeErr = -30201,
    kPIErrMissingParameter = -1715,
    // The module put the reason into the export record's error string; the
    // host shows it.
    kPIErrReportString = -30904,
};

// Image modes and colour spaces the plug-in maps between.
enum : int16_t {
    kPIModeBitmap = 0, kPIModeGray = 1, kPIModeIndexed = 2, kPIModeRGB = 3, kPIModeCMYK = 4, kPIModeHSL = 5,
    kPIModeHSB = 6, kPIModeMultichannel = 7, kPIModeDuotone = 8, kPIModeLab = 9, kPIModeGray16 = 10,
    kPIModeRGB48 = 11, kPIModeLab48 = 12, kPIModeCMYK64 = 13, kPIModeDuotone16 = 14, kPIModeMultichannel16 = 15,
    kPIModeRGB96 = 16, kPIModeGray32 = 17,
};
enum : int16_t {
    kPISpaceRGB = 0, kPISpaceHSB = 1, kPISpaceCMYK = 2, kPISpaceLab = 3, kPISpaceGray = 4, kPISpaceHSL = 5,
};

struct PIRect16 {
    int16_t top, left, bottom, right;
};

struct PIPlatformData {
    void* hwnd;  // the host window
};

typedef PIHandle (*PINewHandleProc)(int32_t size);
typedef void (*PIDisposeHandleProc)(PIHandle h);
typedef void* (*PILockHandleProc)(PIHandle h, uint8_t moveHigh);
typedef void (*PIUnlockHandleProc)(PIHandle h);
typedef int32_t (*PIGetHandleSizeProc)(PIHandle h);

struct PIHandleProcs {
    int16_t version;
    int16_t numHandleProcs;
    PINewHandleProc newProc;
    PIDisposeHandleProc disposeProc;
    PIGetHandleSizeProc getSizeProc;
    PILockHandleProc lockProc;
    PIUnlockHandleProc unlockProc;
};

typedef PIOSErr (*PIAdvanceStateProc)(void);

// Scripting: a key-value descriptor read and written through the host.
typedef void* PIReadDescriptor;
typedef void* PIWriteDescriptor;
struct PIReadDescriptorProcs {
    int16_t version;
    int16_t numProcs;
    PIReadDescriptor (*openReadDescriptorProc)(PIHandle descriptor, const uint32_t* keys);
    PIOSErr (*closeReadDescriptorProc)(PIReadDescriptor token);
    uint8_t (*getKeyProc)(PIReadDescriptor token, uint32_t* key, uint32_t* type, int32_t* flags);
    PIOSErr (*getAliasProc)(PIReadDescriptor token, PIHandle* alias);
};
struct PIWriteDescriptorProcs {
    int16_t version;
    int16_t numProcs;
    PIWriteDescriptor (*openWriteDescriptorProc)(void);
    PIOSErr (*closeWriteDescriptorProc)(PIWriteDescriptor token, PIHandle* descriptor);
    PIOSErr (*putAliasProc)(PIWriteDescriptor token, uint32_t key, PIHandle alias);
};
struct PIDescriptorParameters {
    int16_t descriptorParametersVersion;
    int16_t playInfo;    // 1: the script asks for the dialog
    int16_t recordInfo;
    int16_t reserved;
    PIHandle descriptor;
    PIWriteDescriptorProcs* writeDescriptorProcs;
    PIReadDescriptorProcs* readDescriptorProcs;
};

// The basic suite and the two suites the plug-in acquires by name.
struct SPBasicSuite {
    int32_t (*AcquireSuite)(const char* name, int32_t version, const void** suite);
    int32_t (*ReleaseSuite)(const char* name, int32_t version);
};
#define kPIColorSpaceSuite "Photoshop ColorSpace Suite for Plug-ins"
#define kPIColorSpaceSuiteVersion 1
#define kPIGetFileListSuite "Photoshop GetFileList Suite for Plug-ins"
#define kPIGetFileListSuiteVersion 4

struct PIColorSpaceSuite1 {
    // colours: `count` records of four bytes, converted in place
    PIOSErr (*Convert8)(int16_t sourceSpace, int16_t destinationSpace, uint8_t (*colours)[4], int16_t count);
    PIOSErr (*Convert16To8)(const uint16_t* in, uint8_t* out, int16_t count);
    PIOSErr (*Convert32To8)(const float* in, uint8_t* out, int16_t count);
};
struct PIGetFileListSuite4 {
    PIOSErr (*BrowseUrl)(const char* url);
};

struct PIAboutRecord {
    void* platformData;  // PIPlatformData*
    SPBasicSuite* sSPBasic;
};

struct PIExportRecord {
    int32_t maxData;
    int16_t imageMode;
    int16_t depth;
    int16_t planes;
    int16_t loPlane;
    int16_t hiPlane;
    int16_t reserved0;
    PIRect16 theRect;      // the requested area (16-bit)
    int32_t imageRows;     // the image size (32-bit)
    int32_t imageCols;
    void* data;            // filled by the host's advance-state
    int32_t rowBytes;
    int32_t reserved1;
    void* platformData;    // PIPlatformData*
    PIHandleProcs* handleProcs;
    PIAdvanceStateProc advanceState;
    PIDescriptorParameters* descriptorParameters;
    SPBasicSuite* sSPBasic;
    // The host's 256 bytes for an error text: a length byte, then up to 255
    // characters. Null when the host offers none.
    uint8_t* errorString;
};

static_assert(sizeof(PIRect16) == 8, "16-bit rectangle");
static_assert(offsetof(PIExportRecord, theRect) == 16, "export record layout");
static_assert(offsetof(PIExportRecord, imageRows) == 24, "export record layout");
static_assert(offsetof(PIExportRecord, data) == 32, "export record layout");
static_assert(offsetof(PIExportRecord, rowBytes) == 40, "export record layout");
static_assert(offsetof(PIExportRecord, platformData) == 48, "export record layout");
static_assert(offsetof(PIExportRecord, sSPBasic) == 80, "export record layout");
static_assert(offsetof(PIExportRecord, errorString) == 88, "export record layout");
static_assert(sizeof(PIExportRecord) == 96, "export record layout");
static_assert(offsetof(PIAboutRecord, sSPBasic) == 8, "about record layout");
static_assert(offsetof(PIDescriptorParameters, descriptor) == 8, "descriptor parameters layout");
static_assert(sizeof(PIColorSpaceSuite1) == 24 && sizeof(SPBasicSuite) == 16, "suite layouts");

// The entry point every export module exports (named by its property list).
typedef void (*PIEntryProc)(int16_t selector, void* parameterBlock, intptr_t* data, int16_t* result);

// The property lists and terminology a host reads before loading: a flat
// byte image of each resource, exported as data under these names.
struct PIResourceBlob {
    const char type[5];
    int32_t id;
    uint32_t size;
    const uint8_t* bytes;
};
}
