// Test patterns rendered line by line: each pattern builds a working line of
// 16-bit 4:2:2 components (Cb Y Cr Y), which is converted to the channel's
// frame-buffer format and copied to its row of the target frame.
#include "sdk/src/CVRDTestPattern.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/common/ZAVTestPatternImages.h"
#include "base/common/ZAVVideoBufferUtils.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/CVRDSignalRouter.h"
#include "sdk/src/VRDDeviceFeatures.h"
#include "sdk/src/VRDNubClient.h"
#include "sdk/src/VRDPixelConversion.h"
#include "sdk/src/VRDVideoFormats.h"

namespace {

const double kPi = 3.14159265358979323846;
const char kUnsupportedFormat[] = "Unsupported framebuffer standard requested.";

// Samples of a working line of n pixels, with room for the widest frames.
size_t WorkingSamples(uint32_t n)
{
    // Two samples per pixel, plus two spare pixels. The spare room is used: the sweep and zone
    // plate loops write Cr at 2 * i + 2, which for the last pixel of an odd width is index 2n, one
    // past the picture samples.
    return size_t(std::max<uint32_t>(n, CVRDTestPattern::kWorkingLinePixels) + 2) * 2;
}

// Video-range black in 10-bit values: 512 is neutral chroma on the even samples, 64 is black luma
// on the odd ones. The whole buffer is filled, including the part beyond the picture width.
void FillBlack(std::vector<uint16_t>& line)
{
    for (size_t i = 0; i + 1 < line.size(); i += 2) {
        line[i] = 512;
        line[i + 1] = 64;
    }
}

// Standards without a case of their own, among them 1080p, share the 1080-line images.
ZAVTestPatternImages::RasterClass ClassOfStandard(VRDStandard standard)
{
    switch (standard) {
    case VRD_STANDARD_720: return ZAVTestPatternImages::k720Line;
    case VRD_STANDARD_525: return ZAVTestPatternImages::k486Line;
    case VRD_STANDARD_625: return ZAVTestPatternImages::k576Line;
    case VRD_STANDARD_2K: return ZAVTestPatternImages::k1556Line;
    default: return ZAVTestPatternImages::k1080Line;
    }
}

}  // namespace

// The position in this table is also the public pattern index 0 to 7, while the second member
// selects the image set in the stored-image library. Reordering the rows changes what existing
// indexes draw.
const VRDTestPatternRecord CVRDTestPattern::kStoredPatterns[kStoredPatternCount] = {
    {"100% ColorBars", 0}, {"75% ColorBars", 1}, {"Ramp", 2},         {"Multiburst", 3},
    {"Linesweep", 4},      {"Check Field", 5},   {"Flat Field", 6},   {"Multi Pattern", 7},
};

// Channel and routing flag come from the arguments; the remaining pattern settings get their
// defaults from InitTestPatternList().
CVRDTestPattern::CVRDTestPattern(uint32_t boardNumber, bool displayErrors, uint16_t boardType, bool routing,
                                 const char* hostName, VRDChannel channel)
    : CVRDStatus(boardNumber, displayErrors, boardType, hostName), m_channel(channel), m_routing(routing)
{
    InitTestPatternList();
}

// Builds the name list in the order DownloadTestPattern() dispatches on: the eight stored
// patterns, then Black at 8 through Zone Plate at 12. Adding or moving a name here needs the same
// change there. Calling it again also resets the settings below, but not the channel or the
// routing flag.
void CVRDTestPattern::InitTestPatternList()
{
    m_patternNames.clear();
    for (const auto& record : kStoredPatterns)
        m_patternNames.push_back(record.name);
    for (const char* name : {"Black", "Border", "Slant Ramp", "Vertical Sweep", "Zone Plate"})
        m_patternNames.push_back(name);
    // Bit 0 enables Y, bit 1 Cb and bit 2 Cr, so 7 selects all three components.
    m_signalMask = 7;
    m_tpFormat = VRD_FBF_10BIT_YCBCR;
    m_dualLink = false;
    m_dmaEnable = true;
    m_flipFrames = true;
    m_hostBuffer = nullptr;
}

const std::vector<const char*>& CVRDTestPattern::GetTestPatternList() { return m_patternNames; }

void CVRDTestPattern::SetTestPatternChannel(VRDChannel channel) { m_channel = channel; }
VRDChannel CVRDTestPattern::GetTestPatternChannel() { return m_channel; }
// Bits above the three component flags are dropped, and the stored mask is returned: 0x0D gives 5,
// which is Y and Cr.
uint16_t CVRDTestPattern::SetSignalMask(uint16_t mask) { return m_signalMask = uint16_t(mask & 7); }
uint16_t CVRDTestPattern::GetSignalMask() { return m_signalMask; }
void CVRDTestPattern::SetTestPatternFrameBufferFormat(VRDFrameBufferFormat format) { m_tpFormat = format; }
VRDFrameBufferFormat CVRDTestPattern::GetTestPatternFrameBufferFormat() { return m_tpFormat; }
// The buffer stays the caller's. While it is set, frames are drawn into it instead of card memory,
// so it must stay alive and hold a full frame in the current format; null goes back to the card.
void CVRDTestPattern::SetTestPatternBuffer(void* buffer) { m_hostBuffer = buffer; }
void* CVRDTestPattern::GetTestPatternBuffer() { return m_hostBuffer; }
void CVRDTestPattern::SetTestPatternDualLink(bool flag) { m_dualLink = flag; }
bool CVRDTestPattern::GetTestPatternDualLink() { return m_dualLink; }
void CVRDTestPattern::SetTestPatternDMAEnable(bool flag) { m_dmaEnable = flag; }
bool CVRDTestPattern::GetTestPatternDMAEnable() { return m_dmaEnable; }
void CVRDTestPattern::SetTestPatternFlipFrames(bool flag) { m_flipFrames = flag; }
bool CVRDTestPattern::GetTestPatternFlipFrames() { return m_flipFrames; }
void CVRDTestPattern::SetTestPatternRouting(bool flag) { m_routing = flag; }
bool CVRDTestPattern::GetTestPatternRouting() { return m_routing; }

void CVRDTestPattern::ReportError(const char* text) { DisplayError(text); }

// The comparison is exact and case-sensitive, and the position found is passed on as the pattern
// index. A null or unknown name gives false before anything is drawn.
bool CVRDTestPattern::DownloadTestPatternByName(const char* name)
{
    if (!name)
        return false;
    for (size_t i = 0; i < m_patternNames.size(); ++i)
        if (std::strcmp(m_patternNames[i], name) == 0)
            return DownloadTestPattern(uint16_t(i));
    return false;
}

bool CVRDTestPattern::DownloadTestPattern(uint16_t index)
{
    // For a remote card the pattern is requested from the other side, with channel, format, mask
    // and DMA flag sent along because these settings live in this object.
    if (IsRemote()) {
        int rc = NubDownloadTestPattern(m_socket, m_remoteHandle, m_remoteProtocolVersion, uint32_t(m_channel),
                                        uint32_t(m_tpFormat), m_signalMask, m_dmaEnable ? 1 : 0, index);
        // Runs before the result is tested, so that a connection that can no longer be used is
        // closed even though the method then returns early.
        DropBrokenConnection(rc);
        if (rc != kVRDNubOK) {
            ReportError("VRDDownloadTestPatternRemote failed");
            return false;
        }
        return true;
    }
    if (index < kStoredPatternCount)
        DownloadStoredTestPattern(kStoredPatterns[index]);
    else if (index == 8)
        DownloadBlackTestPattern();
    else if (index == 9)
        DownloadBorderTestPattern();
    else if (index == 10)
        DownloadSlantRampTestPattern();
    else if (index == 11)
        DownloadVerticalSweepTestPattern();
    else if (index == 12)
        DownloadZonePlateTestPattern();
    return true;
}

// The buffer applies to this one download. Afterwards the setting is null, not the buffer that was
// set before the call.
bool CVRDTestPattern::DownloadTestPatternToBuffer(uint16_t index, void* buffer)
{
    SetTestPatternBuffer(buffer);
    bool ok = DownloadTestPattern(index);
    SetTestPatternBuffer(nullptr);
    return ok;
}

// Scratch row shared by the renderers. It grows but does not shrink, and growing discards the
// contents and may move the storage, so a pointer from an earlier call must not be used after a
// call that asks for more.
uint8_t* CVRDTestPattern::LineBuffer(uint32_t pixels)
{
    // 8 bytes a pixel covers every converted form (16-bit RGBA records).
    size_t words = size_t(std::max<uint32_t>(pixels, kWorkingLinePixels) + 16);
    if (m_lineBuffer.size() < words)
        m_lineBuffer.assign(words, 0);
    return reinterpret_cast<uint8_t*>(m_lineBuffer.data());
}

// Sine around mid level at 65 percent of full swing, rounded by adding 0.5 before the cast. Chroma
// runs from 221 through 512 to 803, luma from 217 through 502 to 787, so neither reaches the ends
// of the video range.
int32_t CVRDTestPattern::TestPatternSineValue(double angle, bool chroma)
{
    if (chroma)
        return int32_t(std::sin(angle) * 448.0 * 0.65 + 512.0 + 0.5);
    return int32_t(std::sin(angle) * 438.0 * 0.65 + 502.0 + 0.5);
}

// Asks the card for the colour matrix on every call. The renderers use ConvertLine() with the
// answer stored in the frame, which avoids one query per line.
void CVRDTestPattern::ConvertTestPatternLine(const uint16_t* line, void* output, uint32_t n)
{
    bool sd = false;
    IsStandardDefinition(sd, 0);
    ConvertLine(line, output, n, sd);
}

// Converts one working line to the current format. All the pointers alias the same output, and
// several formats are made in two steps in place, so the output needs room for the widest
// intermediate form, not just the final one. 10-bit RGB ends at 4 bytes a pixel but passes through
// 8-byte records. That is why callers convert into LineBuffer() and then copy, instead of
// converting straight into the frame.
void CVRDTestPattern::ConvertLine(const uint16_t* line, void* output, uint32_t n, bool sd)
{
    uint8_t* out = static_cast<uint8_t*>(output);
    auto* rgb8 = reinterpret_cast<VRDRGB8Pixel*>(output);
    auto* rgb16 = reinterpret_cast<VRDRGB16Pixel*>(output);
    auto* words = reinterpret_cast<uint32_t*>(output);
    switch (m_tpFormat) {
    case VRD_FBF_10BIT_YCBCR: Pack16BitYCbCrTo10BitWords(line, words, n); break;
    case VRD_FBF_8BIT_YCBCR:
    case VRD_FBF_8BIT_DVCPRO:
    case VRD_FBF_8BIT_HDV: Convert10BitTo8BitComponents(line, out, n); break;
    case VRD_FBF_ARGB: ConvertLineYCbCr10ToRGB8(line, rgb8, n, sd, false, false); break;
    case VRD_FBF_RGBA:
        ConvertLineYCbCr10ToRGB8(line, rgb8, n, sd, false, false);
        ConvertRGBAToABGR(out, int32_t(n));
        break;
    case VRD_FBF_10BIT_RGB:
        ConvertLineYCbCr10ToRGB10(line, rgb16, n, sd, false);
        PackRGBA16ToRGB10(reinterpret_cast<uint16_t*>(output), int32_t(n));
        break;
    case VRD_FBF_8BIT_YCBCR_YUY2:
    case VRD_FBF_8BIT_QREZ:
        Convert10BitTo8BitComponents(line, out, n);
        SwapYUYVAndUYVY(out, n);
        break;
    case VRD_FBF_ABGR:
        ConvertLineYCbCr10ToRGB8(line, rgb8, n, sd, false, false);
        ConvertRGBAToBGRA(out, int32_t(n));
        break;
    case VRD_FBF_10BIT_DPX:
        ConvertLineYCbCr10ToRGB10(line, rgb16, n, sd, false);
        PackRGB10ToDPX(rgb16, n, true);
        break;
    case VRD_FBF_10BIT_YCBCR_DPX:
        Pack16BitYCbCrTo10BitWords(line, words, n);
        // Six pixels hold 12 components, packed three to a word into 4 words, and a partly filled
        // group counts as whole. For 1920 pixels this is (3839 / 12 + 1) * 4 = 1280 words.
        PackYCbCr10WordsToDPX(words, ((2 * n - 1) / 12 + 1) * 4);
        break;
    case VRD_FBF_24BIT_RGB:
        ConvertLineYCbCr10ToRGB8(line, rgb8, n, sd, false, false);
        ConvertRGBA8ToBGR24(out, out, n);
        break;
    case VRD_FBF_24BIT_BGR:
        ConvertLineYCbCr10ToRGB8(line, rgb8, n, sd, false, false);
        ConvertRGBA8ToRGB24(out, out, n);
        break;
    case VRD_FBF_10BIT_YCBCRA:
        // With v as the low field, v * 0xFFFFF equals v * 2^20 - v, so one multiplication both
        // moves v up and subtracts it from 1004. For v = 64, bits 20-29 become 64 and bits 0-9
        // become 940.
        PackPairTo10BitWordWithWhite(line, words, n);
        // The low field moves to bits 20-29 and bits 0-9 get 1004 minus it.
        for (uint32_t i = 0; i < n; ++i)
            words[i] = (words[i] & 0x000FFC00u) | ((words[i] & 0x3FFu) * 0xFFFFFu + 1004u);
        break;
    case VRD_FBF_10BIT_DPX_LITTLEENDIAN:
        ConvertLineYCbCr10ToRGB10(line, rgb16, n, sd, false);
        PackRGB10ToDPX(rgb16, n, false);
        break;
    case VRD_FBF_48BIT_RGB:
        ConvertLineYCbCr10ToRGB16(line, rgb16, n, sd, false);
        RGBAlpha16ToRGB48(rgb16, reinterpret_cast<uint16_t*>(output), n);
        break;
    case VRD_FBF_10BIT_RGB_PACKED:
        ConvertLineYCbCr10ToRGB10(line, rgb16, n, sd, false);
        PackRGB10ToSplitLow(rgb16, n);
        break;
    // An unsupported format is reported and the output is left as it was.
    default: ReportError(kUnsupportedFormat); break;
    }
}

// ---- Frame set-up and hand-over -----------------------------------------------------

bool CVRDTestPattern::BeginFrame(Frame& frame)
{
    // Collects all a renderer needs: standard, geometry, row size, colour matrix and the memory to
    // draw into. Each renderer calls it first and then tests frame.target, because there may be
    // nothing to draw into.
    GetStandard(frame.standard, 0);
    GetFrameGeometry(frame.geometry, 0);
    bool vanc = false, taller = false;
    GetEnableVANCData(&vanc, &taller, 0);
    frame.desc = MakeFormatDescriptor(frame.standard, m_tpFormat, vanc, frame.geometry == VRD_FG_2048x1080, taller);
    // Clamping before the unsigned cast turns a negative size into 0; a plain cast would give a
    // huge count.
    frame.pixels = uint32_t(std::max(frame.desc.numPixels, 0));
    frame.words = uint32_t(std::max(frame.desc.linePitch, 0));
    // The 2K geometry replaces width and pitch, while the line count stays that of the descriptor.
    // 10-bit YCbCr becomes 2048 pixels in 1376 words.
    if (frame.geometry == VRD_FG_2048x1080)
        Get2KTestPatternGeometry(&frame.pixels, &frame.words);
    frame.bytes = uint32_t(std::max(frame.desc.numLines, 0)) * frame.words * 4;
    // The colour matrix of the RGB formats, asked once per frame.
    IsStandardDefinition(frame.standardDefinition, 0);
    // The caller's buffer wins over both card paths. With DMA the frame is drawn in owned memory
    // and sent later by SendFrame(); without DMA it is drawn straight into the mapped card memory,
    // where there is nothing left to send.
    if (m_hostBuffer) {
        frame.target = static_cast<uint8_t*>(m_hostBuffer);
    } else if (m_dmaEnable) {
        // A frame of 0 bytes leaves this vector empty, and SendFrame() then has nothing to send.
        frame.owned.assign(frame.bytes, 0);
        frame.target = frame.owned.data();
    } else {
        void* address = nullptr;
        // The mapped frame holds one frame buffer; a larger frame would spill.
        if (GetFrameBufferAddress(m_channel, address) && frame.bytes <= GetFrameBufferBytes())
            frame.target = static_cast<uint8_t*>(address);
    }
    return frame.target != nullptr;
}

void CVRDTestPattern::WriteRow(Frame& frame, uint32_t line, const void* row)
{
    // Rows outside the frame are ignored, so pattern bands may run past the last line.
    if (!frame.target || line >= uint32_t(std::max(frame.desc.numLines, 0)))
        return;
    // Copies the full pitch, not just the picture width. The row must therefore hold at least
    // frame.words words, which is why callers size LineBuffer() by the larger of pixels and words.
    std::memcpy(frame.target + size_t(line) * frame.words * 4, row, size_t(frame.words) * 4);
}

void CVRDTestPattern::ConvertAndWrite(Frame& frame, uint32_t line, const uint16_t* working)
{
    uint8_t* row = LineBuffer(std::max(frame.pixels, frame.words));
    ConvertLine(working, row, frame.pixels, frame.standardDefinition);
    WriteRow(frame, line, row);
}

void CVRDTestPattern::SendFrame(Frame& frame, bool fromPCIAccessFrame)
{
    // Owned memory exists just for the DMA path; a frame drawn into the caller's buffer or into
    // mapped memory ends here.
    if (frame.owned.empty())
        return;
    uint32_t number = 0;
    // The PCI access frame is the one to fill when a flip follows; the output frame is the one
    // already being shown.
    if (fromPCIAccessFrame)
        GetPCIAccessFrame(m_channel, number);
    else
        GetOutputFrame(m_channel, number);
    // A frame number the board does not have falls back to frame 0 rather than addressing memory
    // beyond the last frame buffer.
    if (number >= GetFrameBufferCount())
        number = 0;
    // The memory is released right after this call, so the transfer must be finished when it
    // returns.
    DMAWriteFrame(7, number, frame.owned.data(), frame.bytes, true);
    frame.owned.clear();
    frame.owned.shrink_to_fit();
}

// A device without playback, or routing switched off, counts as success with nothing changed.
// Otherwise a fresh router is filled with the preset, and the card is touched only if the preset
// was accepted, so refused routes are not applied in part.
bool CVRDTestPattern::RouteTestPattern()
{
    if (!DeviceCanDoPlayback(GetDeviceID()) || !m_routing)
        return true;
    CVRDSignalRouter router;
    return AddTestPatternRoutes(router, m_channel, m_tpFormat, m_dualLink) && ApplyRouting(router, false);
}

bool CVRDTestPattern::FinishComputed(Frame& frame)
{
    // Common ending of the computed patterns. The picture is sent first, then the channel gets its
    // format and routes, and the flip comes last, so the new frame comes up when the channel is
    // already set for it.
    SendFrame(frame, true);
    SetGlobalControlBit27(m_dualLink);
    SetFrameBufferFormat(m_channel, m_tpFormat, false);
    SetChannelControlBit10(m_channel, 0);
    RouteTestPattern();
    return FlipFrames(m_channel);
}

// ---- Computed patterns ----------------------------------------------------------------

bool CVRDTestPattern::DownloadBlackTestPattern()
{
    Frame frame;
    BeginFrame(frame);
    const uint32_t lines = uint32_t(std::max(frame.desc.numLines, 0));
    const VRDFrameBufferFormat f = m_tpFormat;
    // Formats 17 to 19 and those above 20 are reported and not drawn.
    if (f > 20 || (f >= 17 && f <= 19)) {
        ReportError(kUnsupportedFormat);
    } else if (frame.target) {
        switch (f) {
        // In these YCbCr formats black is not zero, so a real black line is needed. It is
        // converted once and copied to every row.
        case 0: case 1: case 5: case 8: case 9: case 10: case 11: case 14: {
            std::vector<uint16_t> black(WorkingSamples(frame.pixels));
            FillBlack(black);
            uint8_t* row = LineBuffer(std::max(frame.pixels, frame.words));
            if (f == VRD_FBF_10BIT_YCBCRA)
                PackPairTo10BitWordWithWhite(black.data(), reinterpret_cast<uint32_t*>(row), frame.pixels);
            else
                ConvertLine(black.data(), row, frame.pixels, frame.standardDefinition);
            for (uint32_t y = 0; y < lines; ++y)
                WriteRow(frame, y, row);
            break;
        }
        // For the RGB formats black is all zeros, and clearing the memory is enough.
        default: std::memset(frame.target, 0, frame.bytes); break;
        }
    }
    // With flipping on, the hidden frame is filled and then brought up by the flip below. With
    // flipping off, the picture goes straight to the frame being shown and no flip follows.
    SendFrame(frame, m_flipFrames);
    SetGlobalControlBit27(m_dualLink);
    SetFrameBufferFormat(m_channel, m_tpFormat, false);
    SetChannelControlBit10(m_channel, 0);
    RouteTestPattern();
    return m_flipFrames ? FlipFrames(m_channel) : true;
}

bool CVRDTestPattern::DownloadBorderTestPattern()
{
    Frame frame;
    BeginFrame(frame);
    // A component that is switched off keeps its black level, 64 for luma and 512 for chroma, so
    // mask 1 gives a white border and mask 7 a coloured one.
    const uint16_t y = (m_signalMask & 1) ? 940 : 64;
    const uint16_t cb = (m_signalMask & 2) ? 448 : 512;
    const uint16_t cr = (m_signalMask & 4) ? 960 : 512;
    uint32_t n = frame.pixels;
    uint32_t lines = uint32_t(std::max(frame.desc.numLines, 0));
    uint32_t reg5bit11 = 0;
    // With this register bit set in 10-bit YCbCr, the border is drawn for a picture of half width
    // and half height. frame.bytes keeps its full size, so the smaller picture occupies the start
    // of the buffer.
    if (m_tpFormat == VRD_FBF_10BIT_YCBCR && ReadRegister(RegCh2Control, reg5bit11, 1u << 11, 11) && reg5bit11) {
        if (frame.standard > VRD_STANDARD_2K) {
            ReportError("DownloadBorderTestPattern(): Unsupported framebuffer standard requested.");
        } else {
            n /= 2;
            lines /= 2;
            // At 720 lines the half width is 640 pixels, which pack into 428 words, so a row of
            // 432 holds them.
            frame.words = frame.standard == VRD_STANDARD_720 ? 432 : frame.words / 2;
        }
    }
    // A width below 2 would make the index of the last pixel pair wrap around.
    if (frame.target && n >= 2) {
        std::vector<uint16_t> edge(WorkingSamples(n)), full(WorkingSamples(n));
        // Two lines make up the whole pattern: edge is black with coloured ends, full is solid
        // colour.
        FillBlack(edge);
        edge[0] = cb;
        edge[1] = y;
        edge[2] = cr;
        // Each pair takes four samples, Cb Y Cr Y. At 1920 pixels the last pair starts at 3836,
        // with its two luma samples at 3837 and 3839.
        const uint32_t last = (n - 2) * 2;  // the pair at pixels n - 2 and n - 1
        edge[last] = cb;
        // With luma alone selected, the right edge is one pixel wide. With other masks both pixels
        // of the pair are lit, since they share their chroma.
        if (m_signalMask != 1)
            edge[last + 1] = y;
        edge[last + 2] = cr;
        edge[last + 3] = y;
        FillYCbCr16Line(full.data(), y, cb, cr, n);
        const uint32_t first = uint32_t(std::max(frame.desc.firstActiveLine, 0));
        for (uint32_t i = 0; i < lines; ++i) {
            const bool isFull =
                i == 0 || i == lines - 1 || i == first || (i == 32 && frame.standard == VRD_STANDARD_2K);
            uint8_t* row = LineBuffer(std::max(n, frame.words));
            ConvertLine(isFull ? full.data() : edge.data(), row, n, frame.standardDefinition);
            WriteRow(frame, i, row);
        }
    }
    return FinishComputed(frame);
}

bool CVRDTestPattern::DownloadSlantRampTestPattern()
{
    // The 48-bit format gets a ramp built directly in RGB records; the other formats go through
    // the 4:2:2 working line.
    if (m_tpFormat == VRD_FBF_48BIT_RGB)
        return DownloadRGB48SlantRampTestPattern();
    return DownloadYCbCrSlantRampTestPattern();
}

bool CVRDTestPattern::DownloadYCbCrSlantRampTestPattern()
{
    Frame frame;
    BeginFrame(frame);
    if (frame.target) {
        const uint32_t n = frame.pixels;
        const uint32_t lines = uint32_t(std::max(frame.desc.numLines, 0));
        const uint32_t first = uint32_t(std::max(frame.desc.firstActiveLine, 0));
        std::vector<uint16_t> line(WorkingSamples(n));
        FillBlack(line);
        for (uint32_t i = 0; i < first && i < lines; ++i)
            ConvertAndWrite(frame, i, line.data());
        for (uint32_t i = first; i < lines; ++i) {
            // Each row starts one step further than the row above, which slants the ramp.
            uint32_t c = (i - first) % 876;
            for (uint32_t j = 0; j < 2 * n; ++j) {
                if (j & 1) {
                    line[j] = uint16_t((m_signalMask & 1) ? c + 64 : 64);
                    // The counter advances once per pixel, after its luma sample, and runs from 0
                    // to 876, so values cover 64 to 940. In the tenth row below the first active
                    // one, pixel 0 has Cb and Y at 74, and pixel 1 has Cr and Y at 75.
                    if (++c > 876)
                        c = 0;
                } else {
                    // Even samples alternate between Cb and Cr; bit 1 of the index tells which one
                    // this is and so which mask bit applies.
                    const uint16_t bit = (j & 2) ? 4 : 2;
                    line[j] = uint16_t((m_signalMask & bit) ? c + 64 : 512);
                }
            }
            ConvertAndWrite(frame, i, line.data());
        }
    }
    return FinishComputed(frame);
}

bool CVRDTestPattern::DownloadRGB48SlantRampTestPattern()
{
    Frame frame;
    BeginFrame(frame);
    if (frame.target) {
        const uint32_t n = frame.pixels;
        const uint32_t lines = uint32_t(std::max(frame.desc.numLines, 0));
        const uint32_t first = uint32_t(std::max(frame.desc.firstActiveLine, 0));
        std::vector<VRDRGB16Pixel> records(std::max<uint32_t>(n, 1));
        uint16_t* row = reinterpret_cast<uint16_t*>(LineBuffer(std::max(n, frame.words)));
        for (uint32_t i = 0; i < lines; ++i) {
            for (uint32_t j = 0; j < n; ++j) {
                if (i < first) {
                    records[j] = {0, 0, 0, 0};
                    continue;
                }
                // One step per pixel and eight per row give the slant. The row index counts from
                // the top of the frame, so VANC lines shift the starting value.
                const uint16_t a = uint16_t(i * 8 + j);
                const uint16_t b = a > 16533 ? 0 : a;
                // The cast keeps the low 12 bits of b, moved up by 4: 4095 gives 65520 and 4096
                // gives 0, so the ramp restarts every 4096 steps.
                const uint16_t v = uint16_t(b << 4);
                records[j] = {v, v, v, uint16_t(16533 - b)};
            }
            RGBAlpha16ToRGB48(records.data(), row, n);
            WriteRow(frame, i, row);
        }
    }
    return FinishComputed(frame);
}

bool CVRDTestPattern::DownloadVerticalSweepTestPattern()
{
    Frame frame;
    BeginFrame(frame);
    if (frame.target) {
        const uint32_t n = frame.pixels;
        const uint32_t lines = uint32_t(std::max(frame.desc.numLines, 0));
        // Limiting the first active line to the line count keeps the subtraction for h from
        // wrapping.
        const uint32_t first = uint32_t(std::min<uint32_t>(uint32_t(std::max(frame.desc.firstActiveLine, 0)), lines));
        const uint32_t h = lines - first;
        // Spacing of the scale marks, a tenth of the picture height. The minimum of 1 protects the
        // modulo below when there are fewer than 10 lines.
        const uint32_t p = std::max<uint32_t>(h / 10, 1);
        const bool my = m_signalMask & 1, mcb = m_signalMask & 2, mcr = m_signalMask & 4;
        std::vector<uint16_t> line(WorkingSamples(n));
        FillBlack(line);
        for (uint32_t i = 0; i < first; ++i)
            ConvertAndWrite(frame, i, line.data());
        // The step grows with the row and is summed into the phase, so vertical frequency rises
        // evenly from top to bottom. With 1080 rows the step is a quarter cycle at row 540 and
        // nears half a cycle at the bottom, the finest detail that lines can carry.
        double phase = -kPi / 2;
        double step = 0;
        for (uint32_t k = 0; k < h; ++k) {
            if (k > 0)
                step = double(k) / double(h) * kPi;
            // Position within the current tenth. Rows 0, 1 and 2 and the last two of a tenth form
            // a mark that fades out over two lines. With 1080 rows, p is 108, so row 108 is
            // brightest, 107 and 109 are dimmer, and 106 and 110 dimmer still.
            const uint32_t m = k % p;
            uint16_t lcb = 512, ly = 64, lcr = 512;
            if (m == 0) {
                lcb = 940; ly = 940; lcr = 940;
            } else if (m == 1 || m == p - 1) {
                lcb = 850; ly = 740; lcr = 850;
            } else if (m == 2 || m == p - 2) {
                lcb = 620; ly = 260; lcr = 620;
            }
            // Switched-off components rest at the middle of the sine, 502 or 512, so a chroma-only
            // sweep sits on grey instead of black.
            if (!my) ly = 502;
            if (!mcb) lcb = 512;
            if (!mcr) lcr = 512;
            for (uint32_t i = 0; i < n; ++i) {
                uint16_t y = ly, cb = lcb, cr = lcr;
                // The left tenth keeps the marks. At 1920 pixels, columns 0 to 192 show the scale
                // and the sweep starts at 193, with half a cycle added across the full width.
                if (i > n / 10) {
                    const double v = double(i) * kPi / double(n) + phase;
                    y = uint16_t(my ? TestPatternSineValue(v, false) : 502);
                    cb = uint16_t(mcb ? TestPatternSineValue(v, true) : 512);
                    cr = uint16_t(mcr ? TestPatternSineValue(v, true) : 512);
                }
                line[2 * i + 1] = y;
                // Chroma is taken at even pixels. Cr goes into the chroma slot of the next pixel,
                // so both pixels of a pair share one Cb and Cr.
                if ((i & 1) == 0) {
                    line[2 * i] = cb;
                    line[2 * i + 2] = cr;
                }
            }
            ConvertAndWrite(frame, first + k, line.data());
            // Added after the row is drawn: row 0 shows the starting phase, and the step worked
            // out for a row takes effect on the next one.
            phase += step;
        }
    }
    return FinishComputed(frame);
}

bool CVRDTestPattern::DownloadZonePlateTestPattern()
{
    Frame frame;
    BeginFrame(frame);
    if (frame.target) {
        const uint32_t n = frame.pixels;
        const uint32_t lines = uint32_t(std::max(frame.desc.numLines, 0));
        const uint32_t first = uint32_t(std::min<uint32_t>(uint32_t(std::max(frame.desc.firstActiveLine, 0)), lines));
        const uint32_t h = lines - first;
        const bool my = m_signalMask & 1, mcb = m_signalMask & 2, mcr = m_signalMask & 4;
        // The phase grows with the square of the distance from the centre, so its change per pixel
        // is 2 * dx * k. At the side edge, dx = n / 2, that is pi * n / (n + 1), just under half a
        // cycle per pixel, so the rings do not alias there.
        double k = kPi / double(n + 1);
        // Chroma has one sample for two pixels. Without luma the scale is halved, which keeps the
        // change per chroma sample below half a cycle too.
        if (!my && (mcb || mcr))
            k /= 2;
        std::vector<uint16_t> line(WorkingSamples(n));
        FillBlack(line);
        for (uint32_t i = 0; i < first; ++i)
            ConvertAndWrite(frame, i, line.data());
        for (uint32_t y = 0; y < h; ++y) {
            const double dy = double(y) - double(h) * 0.5;
            for (uint32_t x = 0; x < n; ++x) {
                const double dx = double(x) - double(n) * 0.5;
                const double arg = (dx * dx + dy * dy) * k;
                line[2 * x + 1] = uint16_t(my ? TestPatternSineValue(arg, false) : 502);
                if ((x & 1) == 0) {
                    line[2 * x] = uint16_t(mcb ? TestPatternSineValue(arg, true) : 512);
                    line[2 * x + 2] = uint16_t(mcr ? TestPatternSineValue(arg, true) : 512);
                }
            }
            ConvertAndWrite(frame, first + y, line.data());
        }
    }
    return FinishComputed(frame);
}

// ---- Stored patterns ------------------------------------------------------------------

bool CVRDTestPattern::DownloadStoredTestPattern(const VRDTestPatternRecord& record)
{
    // Starting values that remain in force if a query does not fill its variable.
    VRDStandard standard = VRD_STANDARD_1080;
    VRDFrameGeometry geometry = VRD_FG_1920x1080;
    GetStandard(standard, 0);
    GetFrameGeometry(geometry, 0);
    const VRDFrameBufferFormat f = m_tpFormat;
    if ((standard == VRD_STANDARD_525 || standard == VRD_STANDARD_625) && f >= 9 && f <= 11) {
        ReportError("DVCPro, HDV, and QRez framebuffer formats not supported in 525 and 625.");
        return false;
    }
    // 1080p uses the same stored images as 1080.
    if (standard == VRD_STANDARD_1080p)
        standard = VRD_STANDARD_1080;
    if (standard > VRD_STANDARD_2K)
        return false;

    Frame frame;
    BeginFrame(frame);
    // Width at which the pattern is drawn before conversion. DVCPRO and HDV frames store fewer
    // pixels than the picture has, so the line is drawn at 1920 or 1280 and scaled down to
    // frame.pixels afterwards.
    uint32_t sourceWidth = frame.pixels;
    if (f == VRD_FBF_8BIT_DVCPRO || f == VRD_FBF_8BIT_HDV) {
        if (standard == VRD_STANDARD_1080)
            sourceWidth = 1920;
        else if (standard == VRD_STANDARD_720)
            sourceWidth = 1280;
    }
    if (frame.geometry == VRD_FG_2048x1080)
        sourceWidth = frame.pixels;
    // Catches combinations without a layout, such as DVCPRO in the 2K geometry, whose size table
    // entry is 0.
    if (frame.pixels == 0 || sourceWidth == 0 || frame.words == 0) {
        ReportError("Unsupported video standard/framebuffer format.");
        return false;
    }
    if (frame.target) {
        const uint32_t lines = uint32_t(std::max(frame.desc.numLines, 0));
        const uint32_t first = uint32_t(std::max(frame.desc.firstActiveLine, 0));
        const uint32_t widest = std::max(frame.pixels, sourceWidth);
        std::vector<uint16_t> working(WorkingSamples(widest)), scaled(WorkingSamples(widest));
        FillBlack(working);
        for (uint32_t i = 0; i < first && i < lines; ++i)
            ConvertAndWrite(frame, i, working.data());

        const auto rasterClass = ClassOfStandard(standard);
        const uint32_t imageWidth = uint32_t(ZAVTestPatternImages::ImageWidth(rasterClass));
        int32_t count = 0;
        // A stored pattern is a list of bands, each one line image repeated from firstLine to
        // lastLine. The count starts at 0, so a pattern without bands draws nothing.
        const ZAVPatternBand* bands = ZAVTestPatternImages::Bands(record.storedIndex, rasterClass, &count);
        for (int32_t b = 0; b < count; ++b) {
            // Clears what the previous band left, including the part to the right of a narrower
            // image.
            FillBlack(working);
            // Pixels beyond the image (the 2K rows) stay black.
            uint32_t unpack = sourceWidth == 2048 ? 1920 : sourceWidth;
            // Keeps the unpacking from reading past the end of the stored line.
            unpack = std::min(unpack, imageWidth);
            Unpack10BitWordsTo16Bit(bands[b].image, working.data(), unpack);
            // Applied before scaling and conversion, while the components are still separate; mask
            // 7 keeps all of them.
            if (m_signalMask != 7)
                MaskYCbCr10Line(working.data(), m_signalMask, int32_t(sourceWidth));
            const uint16_t* source = working.data();
            int32_t firstLine = bands[b].firstLine;
            int32_t lastLine = bands[b].lastLine;
            if (f == VRD_FBF_8BIT_DVCPRO || f == VRD_FBF_8BIT_HDV || f == VRD_FBF_8BIT_QREZ) {
                ScaleLineYCbCr16(working.data(), scaled.data(), sourceWidth, frame.pixels);
                source = scaled.data();
                if (f == VRD_FBF_8BIT_QREZ) {
                    const int32_t count2 = (lastLine - firstLine + 1) / 2;
                    firstLine /= 2;
                    lastLine = firstLine + count2 - 1;
                }
            }
            // One converted row serves the whole band and is copied to each of its lines.
            uint8_t* row = LineBuffer(std::max(frame.pixels, frame.words));
            ConvertLine(source, row, frame.pixels, frame.standardDefinition);
            // Band lines count from the first active line. Negative ones are skipped before the
            // unsigned cast, and WriteRow() drops those past the end.
            for (int32_t l = firstLine; l <= lastLine; ++l)
                if (l >= 0)
                    WriteRow(frame, first + uint32_t(l), row);
        }
    }
    SendFrame(frame, true);
    // A picture drawn into the caller's buffer leaves the channel's format and control bits as
    // they are.
    if (!m_hostBuffer) {
        SetGlobalControlBit27(m_dualLink);
        SetFrameBufferFormat(m_channel, m_tpFormat, false);
        SetChannelControlBit10(m_channel, 0);
    }
    bool ok = RouteTestPattern();
    if (m_flipFrames)
        ok = FlipFrames(m_channel);
    return ok;
}

bool CVRDTestPattern::RenderSignalGenerator(uint32_t storedPattern, VRDStandard standard)
{
    // Draws a stored pattern for a standard the caller names, without asking the card for its
    // mode. The result goes to the caller's buffer, which must hold numLines * linePitch * 4 bytes
    // of 10-bit YCbCr.
    if (!m_hostBuffer)
        return false;
    const VRDFormatDescriptor desc = MakeFormatDescriptor(standard, VRD_FBF_10BIT_YCBCR, false, false, false);
    VRDStandard bandStandard = standard == VRD_STANDARD_1080p ? VRD_STANDARD_1080 : standard;
    if (bandStandard > VRD_STANDARD_625) {
        ReportError("Signal Generator Unsupported video standard format.\n");
        return false;
    }
    if (desc.numPixels <= 0 || desc.linePitch <= 0) {
        ReportError("Signal Generator Unsupported video standard/framebuffer format.\n");
        return false;
    }
    const uint32_t n = uint32_t(desc.numPixels);
    const uint32_t words = uint32_t(desc.linePitch);
    const uint32_t lines = uint32_t(std::max(desc.numLines, 0));
    const uint32_t first = uint32_t(std::max(desc.firstActiveLine, 0));
    uint8_t* target = static_cast<uint8_t*>(m_hostBuffer);
    std::vector<uint16_t> working(WorkingSamples(n));
    // Sized by the larger of the pitch and the packed length: 1920 pixels need 3839 / 12 * 4 + 4 =
    // 1280 words. A longer pitch leaves zero words behind the picture.
    std::vector<uint32_t> packed(size_t(std::max(words, (2 * n - 1) / 12 * 4 + 4)), 0);
    FillBlack(working);
    Pack16BitYCbCrTo10BitWords(working.data(), packed.data(), n);
    for (uint32_t i = 0; i < first && i < lines; ++i)
        std::memcpy(target + size_t(i) * words * 4, packed.data(), size_t(words) * 4);

    const auto rasterClass = ClassOfStandard(bandStandard);
    const uint32_t imageWidth = uint32_t(ZAVTestPatternImages::ImageWidth(rasterClass));
    int32_t count = 0;
    const ZAVPatternBand* bands = ZAVTestPatternImages::Bands(int32_t(storedPattern), rasterClass, &count);
    for (int32_t b = 0; b < count; ++b) {
        const uint32_t* image = bands[b].image;
        std::vector<uint32_t> raw;
        if (m_tpFormat == VRD_FBF_10BIT_YCBCR) {
            FillBlack(working);
            Unpack10BitWordsTo16Bit(image, working.data(), std::min(n, imageWidth));
            if (m_signalMask != 7)
                MaskYCbCr10Line(working.data(), m_signalMask, int32_t(n));
            Pack16BitYCbCrTo10BitWords(working.data(), packed.data(), n);
        } else {
            ReportError("ERROR: Signal Generator not set up for this format.\n");
            // The unconverted line image, as far as it goes.
            const uint32_t imageWords = ((2 * imageWidth - 1) / 3 + 1);
            // Cleared first because the image may be shorter than the pitch. The copy takes the
            // smaller of both lengths; a 1920-pixel image is 3839 / 3 + 1 = 1280 words.
            std::fill(packed.begin(), packed.end(), 0u);
            std::memcpy(packed.data(), image, size_t(std::min(imageWords, words)) * 4);
        }
        for (int32_t l = bands[b].firstLine; l <= bands[b].lastLine; ++l) {
            // Moves the band below the lines that precede the picture. The test on l has to stay:
            // a negative line could otherwise land inside those lines.
            const uint32_t y = uint32_t(l) + first;
            if (l >= 0 && y < lines)
                std::memcpy(target + size_t(y) * words * 4, packed.data(), size_t(words) * 4);
        }
    }
    return true;
}

// ---- Caller's frames ------------------------------------------------------------------

bool CVRDTestPattern::DownloadBufferToChannel(VRDChannel channel, void* frameBuffer, uint32_t,
                                              VRDFrameBufferFormat format, uint32_t, uint32_t, uint32_t)
{
    // Prepares the channel, then hands the frame over with a size of 0, meaning that the size is
    // derived from geometry and format. The unnamed arguments have no effect. Channel, format and
    // DMA setting stay changed for later downloads.
    SetMode(uint32_t(channel), 0, false);
    SetFrameBufferFormat(uint32_t(channel), format, false);
    SetTestPatternFrameBufferFormat(format);
    SetTestPatternDMAEnable(true);
    SetTestPatternChannel(channel);
    SetChannelControlBit11(uint32_t(channel), 0);
    DownloadTestPatternBuffer(frameBuffer, 0);
    return true;
}

bool CVRDTestPattern::DownloadTestPatternBuffer(void* frameBuffer, uint32_t bytes)
{
    // The size for the current channel and format. A caller who passes 0 must supply at least that
    // many bytes.
    if (bytes == 0)
        bytes = GetTestPatternGeometry(nullptr, nullptr, nullptr, nullptr);
    VRDFrameGeometry geometry = VRD_FG_1920x1080;
    GetFrameGeometry(geometry, m_channel);
    SetGlobalControlBit27(m_dualLink);
    // These geometries are made of four frames handled by four channels, so all four must agree on
    // the format.
    if (geometry == VRD_FG_4x1920x1080 || geometry == VRD_FG_4x2048x1080) {
        for (uint32_t c = 0; c < 4; ++c)
            SetFrameBufferFormat(c, m_tpFormat, false);
    } else {
        SetFrameBufferFormat(m_channel, m_tpFormat, false);
    }
    SetChannelControlBit10(m_channel, 0);
    // Null is allowed: the channel is still set up, routed and flipped, but no picture is copied.
    if (frameBuffer) {
        if (m_dmaEnable) {
            uint32_t number = 0;
            // A client download writes into the frame being shown and returns before the flip;
            // otherwise the hidden frame is filled and flipped in.
            if (m_clientDownload)
                GetOutputFrame(m_channel, number);
            else
                GetPCIAccessFrame(m_channel, number);
            if (number >= GetFrameBufferCount())
                number = 0;
            VRDStandard standard = VRD_STANDARD_1080;
            GetStandard(standard, m_channel);
            const VRDFormatDescriptor desc = MakeFormatDescriptor(standard, m_tpFormat, false, false, false);
            // Total lines of the two taller geometries; other geometries get the descriptor's own
            // count and so an offset of 0. For 1112 lines with a 1080-line picture, the offset is
            // 32 rows.
            const int32_t full =
                geometry == VRD_FG_1920x1112 ? 1112 : geometry == VRD_FG_1920x1114 ? 1114 : desc.numLines;
            // The picture lands below the VANC area of a taller frame.
            const uint32_t offset = uint32_t(std::max(full - desc.numLines, 0)) * uint32_t(desc.linePitch) * 4;
            DMAWrite(7, number, frameBuffer, offset, bytes, true);
        } else {
            void* address = nullptr;
            if (GetFrameBufferAddress(m_channel, address)) {
                // Never past the one mapped frame.
                const uint32_t room = GetFrameBufferBytes();
                std::memcpy(address, frameBuffer, std::min(bytes, room));
            }
        }
    }
    RouteTestPattern();
    if (m_clientDownload)
        return true;
    return FlipFrames(m_channel);
}

void CVRDTestPattern::SetClientDownloadBuffer(bool flag) { m_clientDownload = flag; }

bool CVRDTestPattern::GetClientDownloadBuffer() { return m_clientDownload; }

bool CVRDTestPattern::GetFrameBufferDimensions(uint32_t* width, uint32_t* height, uint32_t* rowBytes)
{
    // A size of 0 means that standard, geometry and format have no usable layout together.
    return GetTestPatternGeometry(width, height, rowBytes, nullptr) != 0;
}

// ---- Geometry -------------------------------------------------------------------------

uint32_t CVRDTestPattern::GetTestPatternGeometry(uint32_t* pixels, uint32_t* lines, uint32_t* rowBytes,
                                                 uint32_t* firstActiveLine)
{
    VRDStandard standard = VRD_STANDARD_1080;
    VRDFrameGeometry geometry = VRD_FG_1920x1080;
    GetStandard(standard, m_channel);
    GetFrameGeometry(geometry, m_channel);
    // Described without VANC, so the size is that of the picture alone. Wide geometries then
    // replace the values: 2K changes width and pitch, UHD and 4K also the line count.
    const VRDFormatDescriptor desc = MakeFormatDescriptor(standard, m_tpFormat, false, false, false);
    uint32_t n = uint32_t(std::max(desc.numPixels, 0));
    uint32_t l = uint32_t(std::max(desc.numLines, 0));
    uint32_t words = uint32_t(std::max(desc.linePitch, 0));
    if (geometry == VRD_FG_2048x1114 || geometry == VRD_FG_2048x1080 || geometry == VRD_FG_2048x1112)
        Get2KTestPatternGeometry(&n, &words);
    else if (geometry == VRD_FG_4x1920x1080)
        GetUHDTestPatternGeometry(&n, &words, &l);
    else if (geometry == VRD_FG_4x2048x1080)
        Get4KTestPatternGeometry(&n, &words, &l);
    if (pixels) *pixels = n;
    if (lines) *lines = l;
    if (rowBytes) *rowBytes = words * 4;
    if (firstActiveLine) *firstActiveLine = uint32_t(std::max(desc.firstActiveLine, 0));
    // UHD in 10-bit YCbCr gives 2160 * 2560 * 4 = 22,118,400 bytes.
    return l * words * 4;
}

namespace {

// Words per line of the wide frames by format: 2K, UHD, 4K; -1 past format 26.
bool WideWords(VRDFrameBufferFormat format, uint32_t& k2, uint32_t& uhd, uint32_t& k4)
{
    // The words follow from the bytes per pixel: at 2048 pixels, 2 bytes give 1024 words, 3 give
    // 1536, 4 give 2048 and 6 give 3072. Format 0 packs six pixels into 4 words and rounds the row
    // up to a multiple of 32 words, so 1368 becomes 1376.
    switch (format) {
    case 0: k2 = 1376; uhd = 2560; k4 = 2752; return true;
    case 1: case 5: k2 = 1024; uhd = 1920; k4 = 2048; return true;
    case 2: case 3: case 4: case 6: case 7: case 15: case 20: k2 = 2048; uhd = 3840; k4 = 4096; return true;
    case 12: case 13: k2 = 1536; uhd = 2880; k4 = 3072; return true;
    case 16: k2 = 3072; uhd = 5760; k4 = 6144; return true;
    // Known formats without a wide layout report 0 words, and the callers then set all sizes to 0.
    // From 27 on the result is false and the callers leave their outputs unchanged.
    default: k2 = uhd = k4 = 0; return uint32_t(format) <= 26;
    }
}

}  // namespace

// Overwrites just the outputs that are given, so the caller's values must already be valid for the
// case where the format is out of range.
void CVRDTestPattern::Get2KTestPatternGeometry(uint32_t* pixels, uint32_t* wordsPerLine)
{
    uint32_t k2, uhd, k4;
    if (!WideWords(m_tpFormat, k2, uhd, k4))
        return;
    if (pixels) *pixels = k2 ? 2048 : 0;
    if (wordsPerLine) *wordsPerLine = k2;
}

// Unlike the 2K variant, this one also sets the line count, as does the 4K one below: 2160, or 0
// when the format has no wide layout.
void CVRDTestPattern::GetUHDTestPatternGeometry(uint32_t* pixels, uint32_t* wordsPerLine, uint32_t* lines)
{
    uint32_t k2, uhd, k4;
    if (!WideWords(m_tpFormat, k2, uhd, k4))
        return;
    if (pixels) *pixels = uhd ? 3840 : 0;
    if (wordsPerLine) *wordsPerLine = uhd;
    if (lines) *lines = uhd ? 2160 : 0;
}

void CVRDTestPattern::Get4KTestPatternGeometry(uint32_t* pixels, uint32_t* wordsPerLine, uint32_t* lines)
{
    uint32_t k2, uhd, k4;
    if (!WideWords(m_tpFormat, k2, uhd, k4))
        return;
    if (pixels) *pixels = k4 ? 4096 : 0;
    if (wordsPerLine) *wordsPerLine = k4;
    if (lines) *lines = k4 ? 2160 : 0;
}
