// Labels are the texts support engineers search logs for, so they stay exact;
// numbers are decimal unless the label ends in "0x".
#include "sdk/src/VRDRecordPrinters.h"

#include "base/system/ZAVDebug.h"
#include "sdk/src/VRDDiagnosticTexts.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <sstream>

namespace {

// Builds the digits in a stream of its own, so the hex base, upper case and zero fill do not leak
// into the caller's stream. Width is a minimum: Hex(0x2A, 8) gives "0000002A", Hex(0x2A) gives
// "2A", and a longer value is not cut. The "0x" is left to the caller.
std::string Hex(uint64_t v, int width = 0)
{
    std::ostringstream s;
    s << std::hex << std::uppercase << std::setfill('0');
    if (width > 0)
        s << std::setw(width);
    s << v;
    return s.str();
}

// A label right-aligned in a column of 32, then the value.
void Field(std::ostream& out, const char* label, const std::string& value)
{
    // setw covers just the label, and a label longer than 32 characters is printed whole.
    // std::right stays set on the caller's stream.
    out << std::setw(32) << std::right << label << ": " << value << "\n";
}

// The attribute lets the compiler check the arguments against the format string. It sits on a
// separate declaration because GCC does not accept it on a function definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    // vsnprintf cuts the result at 511 characters plus the terminator, so text of unbounded length
    // has to be put together from several calls.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Reads four bytes in host byte order. memcpy is used because p may have any alignment; the caller
// must have checked that four bytes are there.
uint32_t Word(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

void VRDPrint(std::ostream& out, const VRDAudioPhysicalFormat& f)
{
    out << "AudioPhysicalFormat:\n";
    out << "    boardNumber: " << f.boardNumber << "\n";
    out << "     sampleRate: " << f.sampleRate << "\n";
    out << "    numChannels: " << f.numChannels << "\n";
    out << "  bitsPerSample: " << f.bitsPerSample << "\n";
}

void VRDPrint(std::ostream& out, const VRDDeviceInfo& info, int32_t deviceType)
{
    out << "Device Info for '" << info.name << "'\n";
    Field(out, "Index Number", std::to_string(info.boardIndex));
    Field(out, "Device Type", VRDDeviceTypeName(deviceType));
    // The cast keeps the value to 32 bits. A negative 32-bit ID widened straight to uint64_t would
    // print sixteen digits instead of eight.
    Field(out, "Device ID", "0x" + Hex(uint32_t(info.deviceID), 8));
    Field(out, "Serial Number", "0x" + Hex(info.serialNumber, 16));
    Field(out, "PCI Slot", "0x" + Hex(info.slot, 4));
    Field(out, "Video Inputs", std::to_string(info.numVideoInputs));
    Field(out, "Video Outputs", std::to_string(info.numVideoOutputs));
}

// Each code adds one word with a leading space and no newline, so the caller ends the line.
// Unknown codes still print a mark, which keeps the number of words equal to the number of
// sources; an empty list prints nothing.
void VRDPrintAudioSources(std::ostream& out, const std::vector<uint32_t>& sources)
{
    for (uint32_t code : sources) {
        switch (code) {
        case VRDFourCC('i', 'a', 'e', 's'): out << " AES"; break;
        case VRDFourCC('i', 'a', 'd', 't'): out << " ADAT"; break;
        case VRDFourCC('i', 'a', 'l', 'g'): out << " Analog"; break;
        case VRDFourCC('i', 's', 'd', 'i'): out << " SDI"; break;
        case VRDFourCC('n', 'o', 'i', 'n'): out << " None"; break;
        case VRDFourCC('o', 'u', 't', ' '): out << " All"; break;
        default: out << " ???"; break;
        }
    }
}

void VRDPrint(std::ostream& out, const VRDFormatDescriptor& g)
{
    out << g.numLines << " lines, " << g.numPixels << " pixels/line, " << g.linePitch
        << " longwords/line, 1st video line=" << g.firstActiveLine << "\n";
}

void VRDPrint(std::ostream& out, const VRDRingflowStatusRecord& s)
{
    out << "code=" << s.circulationCode << " state=" << VRDRingflowStateString(int32_t(s.state), true)
        << " start=" << s.startFrame << " end=" << s.endFrame << " active=" << s.activeFrame
        << " bufLvl=" << s.bufferLevel << " frms=" << s.framesProcessed << " drops=" << s.framesDropped
        << " opts=0x" << Hex(s.optionFlags) << "\n";
}

void VRDPrint(std::ostream& out, const VRDTransferStatusRecord& s)
{
    out << "state=" << VRDRingflowStateString(int32_t(s.state), true) << " xferFrm=" << s.transferFrame
        << " bufLvl=" << s.bufferLevel << " frms=" << s.framesProcessed << " drops=" << s.framesDropped
        << " audXferSz=" << s.audioTransferSize << " audStartSmpl=" << s.audioStartSample
        << " anc1Sz=" << s.ancField1Size << " anc2Sz=" << s.ancField2Size << "\n";
    // The frame stamp follows as a line of its own, and that overload writes the closing newline.
    VRDPrint(out, s.frameStamp);
}

void VRDPrint(std::ostream& out, const VRDFrameStampRecord& s)
{
    out << " frmTime=" << s.frameTime << " reqFrm=" << s.requestedFrame << " audClkTS=" << s.audioClockTimeStamp
        << " expAudAddr=0x" << Hex(s.expectedAudioAddress) << " audInStart=0x" << Hex(s.audioInStartAddress)
        << " audInStop=0x" << Hex(s.audioInStopAddress) << " audOutStart=0x" << Hex(s.audioOutStartAddress)
        << " audOutStop=0x" << Hex(s.audioOutStopAddress) << " curFrm=" << s.currentFrame
        << " curFrmTime=" << s.currentFrameTime << "\n";
}

// Writes no newline, because the transfer record printer places this text in the middle of a line.
void VRDPrint(std::ostream& out, const VRDColorCorrectionBlock& c)
{
    out << "{ccMode=" << c.mode << ", ccSatVal=" << c.saturation << ", ccTables=" << c.tables.Text() << "}";
}

void VRDPrintSegments(std::ostream& out, const VRDTransferRecord& t)
{
    // Counts of 0 and 1 both mean there is nothing to step between, so the pitches are left out.
    if (t.segmentCount < 2) {
        out << "segs=n/a";
        return;
    }
    out << "segs=" << t.segmentCount << " numActBPR=" << t.segmentActiveBytesPerRow
        << " segHostPitc=" << t.segmentHostPitch << " segDevPitc=" << t.segmentDevicePitch;
}

void VRDPrint(std::ostream& out, const VRDTransferRecord& t)
{
    out << t.header.Text() << " video=" << t.videoBuffer.Text() << " audio=" << t.audioBuffer.Text() << " ";
    VRDPrintSegments(out, t);
    out << " ";
    VRDPrint(out, t.colorCorrection);
    out << " fbf=" << t.frameBufferFormat << " flip=" << t.frameBufferOrientation << " code=" << t.circulationCode
        << "\n";
    // The status comes after the newline above and ends its own lines, so nothing may be added
    // here for the same line.
    VRDPrint(out, t.status);
}

void VRDPrint(std::ostream& out, const VRDRegisterReadRecord& r)
{
    out << r.header.Text() << ", numRegs=" << r.numRegs << ", inRegs=" << r.inRegs.Text()
        << ", outNumGoodRegs=" << r.outNumGoodRegs << ", outGoodRegs=" << r.outGoodRegs.Text()
        << ", outValues=" << r.outValues.Text() << "\n";
}

void VRDPrint(std::ostream& out, const VRDSDIInputStatistics& s)
{
    out << "[CRCA=" << s.crcErrorsA << " CRCB=" << s.crcErrorsB << " unlk=" << s.unlockCount << " frms="
        << s.frameCount << " locked=" << (s.locked ? "Y" : "N") << " VPID=0x" << Hex(s.vpid, 8) << "]";
}

void VRDPrint(std::ostream& out, const VRDThreeValues& v)
{
    // All three words must be all ones to count as invalid. With only dbb at 0xFFFFFFFF and the
    // others 0, the values are printed as usual.
    if (v.dbb == 0xFFFFFFFFu && v.low == 0xFFFFFFFFu && v.high == 0xFFFFFFFFu) {
        out << "{invalid}";
        return;
    }
    out << "{DBx" << Hex(v.dbb, 8) << "|LOx" << Hex(v.low, 8) << "|HIx" << Hex(v.high, 8) << "}";
}

void VRDPrintRegisterValues(std::ostream& out, const std::vector<VRDRegisterInfo>& registers)
{
    out << "RegValues:" << registers.size();
    for (const VRDRegisterInfo& r : registers) {
        std::string name = VRDRegisterName(r.registerNum);
        // A register without a known name is shown by its decimal number, so no entry loses its
        // identity.
        if (name.empty())
            name = std::to_string(r.registerNum);
        out << " [" << name << "=0x" << Hex(r.value) << "]";
    }
    out << "\n";
}

void VRDPrint(std::ostream& out, const VRDRegisterInfo& r)
{
    std::string name = VRDRegisterName(r.registerNum);
    if (name.empty())
        name = std::to_string(r.registerNum);
    out << name << " mask=0x" << Hex(r.mask, 8) << " shift=" << r.shift << " value=0x" << Hex(r.value) << "\n";
}

std::string VRDDiscoveryPacketDump(const uint8_t* p, size_t size)
{
    std::string text = "Discovery Packet Dump\n";
    // The three header words take 12 bytes. This test must come before the reads below, and it
    // also keeps size - 12 from wrapping round.
    if (!p || size < 12) {
        text += "(short packet)\n";
        return text;
    }
    const uint32_t version = Word(p), type = Word(p + 4), length = Word(p + 8);
    text += Format("Protocol Version = %d\n", int(version));
    text += Format("pktType = %d\n", int(type));
    text += Format("dataLength = %d\n", int(length));
    // Only what arrived is shown, whatever the length field claims.
    const size_t available = std::min<size_t>(length, size - 12);
    const uint8_t* payload = p + 12;
    text += "Payload:\n";
    // Collected in a string, since a single Format call would cut a long payload: 200 bytes need
    // 599 characters.
    std::string bytes;
    for (size_t i = 0; i < available; ++i)
        bytes += Format("%s%02X", i ? " " : "", payload[i]);
    text += "[" + bytes + "]\n";
    // Only type 1 is decoded as a board list, and its count word must have arrived in full.
    if (type == 1 && available >= 4) {
        const uint32_t boards = Word(payload);
        text += Format("numBoards: %d\n", int(boards));
        // One entry is three words (number, type, ID) and a 64-byte description, 76 bytes in all.
        constexpr size_t kBoardBytes = 12 + 64;
        for (uint32_t b = 0; b < boards; ++b) {
            const size_t at = 4 + size_t(b) * kBoardBytes;
            // The count comes from the packet, so the bytes present decide where the loop ends.
            // With 160 bytes available, entries at 4 and 80 fit and the one at 156 does not,
            // whatever the count says.
            if (at + kBoardBytes > available)
                break;
            const uint8_t* e = payload + at;
            text += Format("Board[%d]: boardNumber = %d, boardType = %d, boardID = 0x%08X", int(b), int(Word(e)),
                           int(Word(e + 4)), Word(e + 8));
            // The extra zeroed byte ends the string even when the description fills all 64 bytes.
            char desc[65] = {};
            std::memcpy(desc, e + 12, 64);
            text += Format("\tDesc: [%s]\n", desc);
        }
    }
    return text;
}

void VRDDumpDiscoveryPacket(const uint8_t* packet, size_t size)
{
    // The dump is split so that each report carries one line. The line is passed as an argument to
    // "%s", so a percent sign in a board description is not read as a format.
    std::istringstream lines(VRDDiscoveryPacketDump(packet, size));
    std::string line;
    while (std::getline(lines, line))
        ZAVDebug::Report(1, 3, __FILE__, __LINE__, "%s", line.c_str());
}
