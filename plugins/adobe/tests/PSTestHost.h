// A stand-in for the image editor: loads the export module by path, keeps
// an image in host layout (any mode, planes and depth), serves the basic
// suite with the colour-space suite (RGB identity, CMYK to RGB, 16- and
// 32-bit to 8-bit samples) and the file-list suite (recording the addresses
// it is asked to open), owns every handle through a counting allocator and
// drives the selectors as the editor would for one export.
#pragma once

#include "plugins/adobe/host/PIExportHost.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class PSTestHost {
public:
    struct Image {
        int16_t mode = kPIModeRGB;
        int16_t depth = 8;
        int16_t planes = 3;
        int32_t rows = 0, columns = 0;
        std::vector<uint8_t> samples;  // interleaved, rows x columns x planes x depth/8
        int32_t extraRowBytes = 0;     // padding the host adds to each row it hands out
    };

    explicit PSTestHost(const char* path);
    ~PSTestHost();
    bool Loaded() const { return m_module && m_entry[0] && m_entry[1]; }

    // One export through "ZAV Settings..." (dialog) or "ZAV Export...":
    // Prepare, Start, then Finish; answers Start's result code.
    int16_t Export(const Image& image, bool settingsEntry);
    int16_t Call(int16_t selector, bool settingsEntry);
    int16_t About();
    void ForgetGlobals();

    // Bookkeeping the tests read.
    int liveHandles = 0;
    int handlesMade = 0;
    int lockedHandles = 0;
    int advanceCalls = 0;
    int suitesAcquired = 0;
    int suitesReleased = 0;
    std::vector<std::string> browsed;
    PIRect16 lastRequest{};
    bool provideAdvance = true;
    bool failAdvance = false;
    bool provideColourSuite = true;
    bool serveNullData = false;       // advance-state answers success without data
    bool offerErrorString = true;     // the record carries the error-text buffer
    uint8_t errorString[256] = {};    // what the module said after a refusal
    std::string ErrorText() const { return std::string(reinterpret_cast<const char*>(errorString + 1), errorString[0]); }
    int32_t maxData = 1 << 30;
    PIDescriptorParameters* descriptorParameters = nullptr;  // handed to every export
    PIExportRecord record{};
    void* hostWindow = reinterpret_cast<void*>(0x1234);

    static PSTestHost* current;

private:
    static PIHandle NewHandle(int32_t size);
    static void DisposeHandle(PIHandle h);
    static int32_t HandleSize(PIHandle h);
    static void* LockHandle(PIHandle h, uint8_t);
    static void UnlockHandle(PIHandle h);
    static PIOSErr AdvanceState();
    static int32_t Acquire(const char* name, int32_t version, const void** suite);
    static int32_t Release(const char* name, int32_t version);

    void* m_module = nullptr;
    PIEntryProc m_entry[2] = {};
    intptr_t m_data = 0;
    const Image* m_image = nullptr;
    std::vector<uint8_t> m_served;
    PIHandleProcs m_handleProcs{};
    SPBasicSuite m_basic{};
    PIPlatformData m_platform{};
};
