// Card class that renders test patterns into a channel's frame on the board
// (by DMA from a host buffer, or straight into the mapped frame) or into a
// caller's buffer, then sets the channel up to show them: frame-buffer
// format, routing to the outputs and a frame flip. Eight stored line-image
// patterns and five computed ones, in every frame-buffer format that a line
// converter exists for. It also downloads a caller's finished frame.
#ifndef CVRDTESTPATTERN_H
#define CVRDTESTPATTERN_H

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/src/CVRDStatus.h"

// A stored pattern: its name and its number in the base library's stored
// line images (bands of lines per raster class).
struct VRDTestPatternRecord {
    const char* name;
    int32_t storedIndex;
};

class CVRDTestPattern : public CVRDStatus {
public:
    static constexpr uint32_t kWorkingLinePixels = 2048;
    static constexpr uint32_t kStoredPatternCount = 8;

    CVRDTestPattern(uint32_t boardNumber, bool displayErrors = false, uint16_t boardType = BOARDTYPE_VRD,
                    bool routing = false, const char* hostName = nullptr, VRDChannel channel = VRD_CHANNEL1);

    virtual void SetTestPatternChannel(VRDChannel channel);
    virtual VRDChannel GetTestPatternChannel();
    virtual uint16_t SetSignalMask(uint16_t mask);
    virtual uint16_t GetSignalMask();
    virtual void SetTestPatternFrameBufferFormat(VRDFrameBufferFormat format);
    virtual VRDFrameBufferFormat GetTestPatternFrameBufferFormat();
    virtual void SetTestPatternBuffer(void* buffer);
    virtual void* GetTestPatternBuffer();
    virtual void SetTestPatternDualLink(bool flag);
    virtual bool GetTestPatternDualLink();
    virtual void SetTestPatternDMAEnable(bool flag);
    virtual bool GetTestPatternDMAEnable();
    virtual void SetTestPatternFlipFrames(bool flag);
    virtual bool GetTestPatternFlipFrames();
    virtual void SetTestPatternRouting(bool flag);
    virtual bool GetTestPatternRouting();

    // False (nothing downloaded) when no pattern has the name.
    virtual bool DownloadTestPatternByName(const char* name);
    virtual bool DownloadTestPattern(uint16_t index);
    virtual bool DownloadBlackTestPattern();
    virtual bool DownloadBorderTestPattern();
    virtual bool DownloadSlantRampTestPattern();
    virtual bool DownloadYCbCrSlantRampTestPattern();
    virtual bool DownloadRGB48SlantRampTestPattern();
    virtual bool DownloadVerticalSweepTestPattern();
    virtual bool DownloadZonePlateTestPattern();
    virtual bool DownloadTestPatternToBuffer(uint16_t index, void* buffer);
    virtual bool DownloadBufferToChannel(VRDChannel channel, void* frameBuffer, uint32_t ignored1,
                                         VRDFrameBufferFormat format, uint32_t ignored2 = 0, uint32_t ignored3 = 0,
                                         uint32_t ignored4 = 0);
    virtual bool DownloadTestPatternBuffer(void* frameBuffer, uint32_t bytes);
    // With the flag, DownloadTestPatternBuffer writes the caller's still frame
    // into the channel's current output frame (already on air, so no flip)
    // instead of the host-access frame.
    virtual void SetClientDownloadBuffer(bool flag);
    virtual bool GetClientDownloadBuffer();
    // Width, height and row bytes of the test-pattern channel's frame buffer
    // in the test-pattern format; false when the frame has no lines.
    virtual bool GetFrameBufferDimensions(uint32_t* width, uint32_t* height, uint32_t* rowBytes);
    virtual uint32_t GetTestPatternGeometry(uint32_t* pixels, uint32_t* lines, uint32_t* rowBytes,
                                            uint32_t* firstActiveLine);
    virtual int32_t TestPatternSineValue(double angle, bool chroma);
    virtual void ConvertTestPatternLine(const uint16_t* line, void* output, uint32_t pixels);
    virtual bool RenderSignalGenerator(uint32_t storedPattern, VRDStandard standard);
    virtual const std::vector<const char*>& GetTestPatternList();
    virtual void InitTestPatternList();
    virtual bool DownloadStoredTestPattern(const VRDTestPatternRecord& record);
    virtual void Get2KTestPatternGeometry(uint32_t* pixels, uint32_t* wordsPerLine);
    virtual void Get4KTestPatternGeometry(uint32_t* pixels, uint32_t* wordsPerLine, uint32_t* lines);
    virtual void GetUHDTestPatternGeometry(uint32_t* pixels, uint32_t* wordsPerLine, uint32_t* lines);

    static const VRDTestPatternRecord kStoredPatterns[kStoredPatternCount];

private:
    // Where a frame is rendered and how it is laid out.
    struct Frame {
        VRDStandard standard = VRD_STANDARD_1080;
        VRDFrameGeometry geometry = VRD_FG_1920x1080;
        VRDFormatDescriptor desc = {};
        uint32_t pixels = 0;
        uint32_t words = 0;
        uint32_t bytes = 0;
        bool standardDefinition = false;
        uint8_t* target = nullptr;
        std::vector<uint8_t> owned;  // the DMA staging buffer
    };
    bool BeginFrame(Frame& frame);
    void WriteRow(Frame& frame, uint32_t line, const void* row);
    void ConvertAndWrite(Frame& frame, uint32_t line, const uint16_t* working);
    void SendFrame(Frame& frame, bool fromPCIAccessFrame);
    bool RouteTestPattern();
    bool FinishComputed(Frame& frame);
    void ConvertLine(const uint16_t* line, void* output, uint32_t pixels, bool standardDefinition);
    void ReportError(const char* text);
    uint8_t* LineBuffer(uint32_t pixels);

    VRDChannel m_channel;
    std::vector<const char*> m_patternNames;
    uint16_t m_signalMask = 7;
    VRDFrameBufferFormat m_tpFormat = VRD_FBF_10BIT_YCBCR;
    bool m_dualLink = false;
    bool m_dmaEnable = true;
    bool m_routing;
    bool m_flipFrames = true;
    bool m_clientDownload = false;
    void* m_hostBuffer = nullptr;
    std::vector<uint64_t> m_lineBuffer;
};

#endif
