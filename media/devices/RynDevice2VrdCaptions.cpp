// Captions of the card device module: on playout the ancillary record's
// 608 pairs or 708 packet become the field-1 ancillary data the card
// inserts (the line-21 waveform for SD formats, a CEA-708 caption
// distribution packet otherwise); on capture the card's raw ancillary data
// is parsed back into the record's caption bytes and packet.
#include "media/devices/RynDevice2Vrd.h"

#include "captions/ZAVAncillaryData_Cea608_Line21.h"
#include "captions/ZAVAncillaryData_Cea708.h"
#include "captions/ZAVAncillaryList.h"
#include "media/core/data/RynDataAncillary.h"
#include "media/devices/ZAVVideoFormatVrd.h"
#include "sdk/src/VRDVideoFormats.h"

#include <cstring>

namespace {

// Converts captions between the ancillary record and the card's raw ancillary bytes, in both
// directions. The encoders prefer a ready packet in the record and fall back on its 608 pairs; the
// decoders store both forms where they can. Decode708To608 and Translate608To708 are the bridge
// between the two forms, each with a converter created on first use and kept for later frames.
// Encode708 also relies on m_anc2 for scratch space.
constexpr uint32_t kScratchOffset = 2048;
constexpr uint32_t kScratchBytes = 2048;

// The byte 0xFF means no data. A pair of 0x80 bytes, the 608 null with its parity bit, still
// counts as present.
bool AllAbsent(const CaptionData& d)
{
    return d.f1_char1 == 0xFF && d.f1_char2 == 0xFF && d.f2_char1 == 0xFF && d.f2_char2 == 0xFF;
}

// The record's packet bytes (key 9 address, key 10 size).
const uint8_t* PacketOf(RynDataAncillary* ancillary, int64_t* size)
{
    // Both values start at 0, so a record without a packet gives a null pointer and size 0. The
    // bytes stay in the record's memory and are not copied.
    int64_t address = 0;
    *size = 0;
    ancillary->QueryType64(RynDataAncillary::kPacketBytes, size);
    ancillary->QueryType64(RynDataAncillary::kPacketAddress, &address);
    return reinterpret_cast<const uint8_t*>(address);
}

bool StorePacket(RynDataAncillary* ancillary, const uint8_t* bytes, uint32_t size)
{
    // The size is set before the address is read, so the address belongs to a buffer meant for
    // that many bytes. Size 0 succeeds without an address and leaves the record with no packet.
    if (ancillary->SetType64(RynDataAncillary::kPacketBytes, size) != 0)
        return false;
    int64_t address = 0;
    ancillary->QueryType64(RynDataAncillary::kPacketAddress, &address);
    if (size && !address)
        return false;
    if (size)
        std::memcpy(reinterpret_cast<void*>(address), bytes, size);
    return true;
}

}  // namespace

bool RynDevice2Vrd::Decode708To608(const uint8_t* packet, uint32_t size, CaptionData* out)
{
    if (!m_decoder) {
        if (!CVRDCaptionDecoder708::Create(m_decoder))
            return false;
        m_decoder->SetDisplayChannel(m_captionChannel);
    }
    if (!m_decoder->SetSMPTE334AncData(packet, size))
        return false;
    bool flag = false;
    m_decoder->ParseSMPTE334AncPacket(flag);
    *out = m_decoder->Get608CaptionData();
    // False means that no 608 bytes came out, which also happens with a well-formed packet. The
    // output has been written by then.
    return !AllAbsent(*out);
}

bool RynDevice2Vrd::Translate608To708(int videoIndex, const CaptionData& data, uint8_t* buffer, uint32_t* capacity)
{
    if (!m_translator) {
        if (!CVRDCaptionTranslator608to708::Create(m_translator))
            return false;
        m_translator->SetDisplayChannel(0);
        m_translator->SetChannelEnabled(0, true);
        m_translator->SetChannelServiceNumber(0, 1);
    }
    m_translator->ProcessNew608FrameData(data);
    const VRDFrameRate rate = GetVideoFormatFrameRate(VRDVideoFormat(ZAVVideoFormatVrd::CardFormat(videoIndex)));
    const uint16_t* words = nullptr;
    int count = 0;
    // Six words precede the payload, so fewer than seven cannot hold any.
    if (!m_translator->MakeSMPTE334AncPacket(rate, 1, words, count) || !words || count < 7)
        return false;
    // The words are a whole SMPTE 334 packet (flag words, DID, SDID, count,
    // caption distribution packet, checksum); the record keeps the caption
    // distribution packet itself, as captured packets carry it.
    const uint32_t length = words[5] & 0xFF;
    if (length == 0 || int(6 + length) > count || length > *capacity)
        return false;
    for (uint32_t i = 0; i < length; ++i)
        buffer[i] = uint8_t(words[6 + i] & 0xFF);
    *capacity = length;
    return true;
}

bool RynDevice2Vrd::EncodeLine21(RynDataAncillary* ancillary, uint8_t* buffer, uint32_t capacity, uint32_t* written)
{
    *written = 0;
    CaptionData data;
    int64_t size = 0;
    const uint8_t* packet = PacketOf(ancillary, &size);
    bool fromPacket = false;
    // A caption distribution packet starts with 0x96 0x69 and gives its own length in the third
    // byte, so it cannot exceed 255. Anything else is passed over in favour of the record's 608
    // pairs. Once a packet is accepted those pairs are not consulted, even if it holds no 608
    // bytes.
    if (size >= 3 && size <= 255 && packet && packet[0] == 0x96 && packet[1] == 0x69 && packet[2] == size) {
        Decode708To608(packet, uint32_t(size), &data);
        fromPacket = true;
    }
    if (!fromPacket)
        ancillary->GetCaptionData(&data);
    if (AllAbsent(data))
        return false;
    ZAVAncillaryData_Cea608_Line21 line;
    // Captions for field 2 alone still produce a line, filled with 608 nulls for field 1.
    if (data.f1_got608CaptionData)
        line.SetCEA608Bytes(data.f1_char1, data.f1_char2);
    else
        line.SetCEA608Bytes(0x80, 0x80);
    line.SetDataLocation(0, 1, 0, 21);
    // The waveform must be built from the two bytes before the transmit data is generated from it.
    line.GeneratePayloadData();
    uint32_t n = 0;
    line.GenerateTransmitData(buffer, capacity, n);
    *written = n;
    return n > 0;
}

bool RynDevice2Vrd::Encode708(int videoIndex, RynDataAncillary* ancillary, uint8_t* buffer, uint32_t capacity,
                              uint32_t* written)
{
    *written = 0;
    int64_t size = 0;
    const uint8_t* packet = PacketOf(ancillary, &size);
    uint32_t packetSize = 0;
    if (size > 0 && packet) {
        packetSize = uint32_t(size);
    } else {
        CaptionData data;
        ancillary->GetCaptionData(&data);
        if (AllAbsent(data))
            return false;
        // The scratch area is bytes 2048 to 4095 of the buffer, so its first half is left
        // untouched.
        uint8_t* scratch = m_anc2 + kScratchOffset;
        uint32_t length = kScratchBytes;
        if (!Translate608To708(videoIndex, data, scratch, &length))
            return false;
        packet = scratch;
        packetSize = length;
    }
    // The data count of an ancillary packet is eight bits wide, which limits the payload to 255
    // bytes.
    if (packetSize == 0 || packetSize > 255)
        return false;
    ZAVAncillaryData_Cea708 anc;
    // DID 0x61 with SDID 0x01 marks CEA-708 captions under SMPTE 334.
    anc.SetDID(0x61);
    anc.SetSID(0x01);
    anc.SetDataLocation(0, 1, 0, 9);
    anc.SetDataLocation(0, 1, 0, 9);
    anc.SetDataCoding(ZAVAncDataCoding::Digital);
    anc.SetPayloadData(packet, packetSize);
    // The checksum covers the identifiers and the payload, so it is calculated after both are set.
    anc.SetChecksum(anc.CalculateChecksum());
    uint32_t n = 0;
    anc.GenerateTransmitData(buffer, capacity, n);
    *written = n;
    return n > 0;
}

bool RynDevice2Vrd::DecodeCapturedLine21(int, const uint8_t* buffer, uint32_t count, RynDataAncillary* ancillary)
{
    if (!buffer || count == 0 || count > 4096)
        return false;
    ZAVAncillaryList list;
    list.SetAnalogAncillaryDataTypeForLine(21, ZAVAncDataType::Cea608Line21);
    list.AddReceivedAncillaryData(buffer, count);
    ZAVAncillaryData* found = list.GetAncillaryDataWithType(ZAVAncDataType::Cea608Line21, 0);
    if (!found)
        return false;
    ZAVAncillaryData_Cea608_Line21 line(found);
    line.ParsePayloadData();
    uint8_t b1 = 0x80, b2 = 0x80;
    bool valid = false;
    line.GetCEA608Bytes(b1, b2, valid);
    if (!valid)
        return false;
    const CaptionData data(b1, b2);
    ancillary->SetCaptionData(data);
    ancillary->SetType64(RynDataAncillary::kPacketBytes, 2048);
    uint8_t cdp[2048];
    uint32_t length = sizeof cdp;
    // The current video format supplies the frame rate the packet is built for. If translation
    // fails, the packet size is put back to 0 so that no unfilled packet is left behind, and the
    // 608 pair still counts as a success.
    if (Translate608To708(GetVideoFormat(), data, cdp, &length))
        StorePacket(ancillary, cdp, length);
    else
        ancillary->SetType64(RynDataAncillary::kPacketBytes, 0);
    return true;
}

bool RynDevice2Vrd::DecodeCaptured708(const uint8_t* buffer, uint32_t count, RynDataAncillary* ancillary)
{
    if (!buffer || count == 0 || count > 4096)
        return false;
    ZAVAncillaryList list;
    list.SetAnalogAncillaryDataTypeForLine(21, ZAVAncDataType::Cea608Line21);
    list.AddReceivedAncillaryData(buffer, count);
    ZAVAncillaryData* found = list.GetAncillaryDataWithType(ZAVAncDataType::Cea708, 0);
    if (!found)
        return false;
    const uint32_t size = found->GetPayloadByteCount();
    const uint8_t* payload = found->GetPayloadPointer();
    // The packet is stored before it is decoded, so it stays in the record even when no 608 bytes
    // are found. The false returned in that case speaks of the 608 bytes and not of the packet.
    if (!payload || !StorePacket(ancillary, payload, size))
        return false;
    CaptionData data;
    Decode708To608(payload, size, &data);
    ancillary->SetCaptionData(data);
    return !AllAbsent(data);
}
