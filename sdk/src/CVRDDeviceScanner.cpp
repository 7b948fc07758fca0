/*
 * Builds a list of device records by probing boards and answers queries from that list. A scan
 * empties it, opens boards of each selected type at rising index, reads ID and serial number from
 * registers, and derives the capabilities from the ID. Queries touch hardware only when asked to
 * rescan, which replaces the stored records. The list accessors hand out the live list, so a
 * caller's changes show up in later queries, and a rescan invalidates references to its records.
 */
#include "sdk/src/CVRDDeviceScanner.h"

#include <algorithm>
#include <memory>

#include "sdk/include/VRDMessageRecords.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/CVRDWinDriverInterface.h"
#include "sdk/src/VRDDeviceFeatures.h"
#include "sdk/src/VRDDeviceIDs.h"

namespace {

// Device ID as an open board reports it (register 50), -1 when unreadable.
VRDDeviceID ReadDeviceID(CVRDWinDriverInterface& card) {
    uint32_t v = 0;
    if (!card.IsOpen() || !card.ReadRegister(kRegDeviceID, v)) return DEVICE_ID_NOTFOUND;
    // The signed cast turns an all-ones register into -1, so such a board is treated like an
    // unreadable one.
    return static_cast<VRDDeviceID>(static_cast<int32_t>(v));
}

uint64_t ReadSerialNumber(CVRDWinDriverInterface& card) {
    uint32_t low = 0, high = 0;
    // A half that cannot be read counts as 0 and the other half is still used. With high = 1 and
    // low = 2 the result is 0x100000002; the high half is widened first because shifting a 32-bit
    // value by 32 is undefined.
    if (!card.ReadRegister(kRegSerialNumberLow, low)) low = 0;
    if (!card.ReadRegister(kRegSerialNumberHigh, high)) high = 0;
    return (static_cast<uint64_t>(high) << 32) | low;
}

}  // namespace

CVRDDeviceScanner::CVRDDeviceScanner(bool scan, uint32_t boardTypeMask) {
    // During construction this virtual call runs this class's ScanHardware, even when a derived
    // class overrides it.
    if (scan) ScanHardware(boardTypeMask);
}

CVRDDeviceScanner::CVRDDeviceScanner(const CVRDDeviceScanner& other) : m_list(other.m_list) {}

CVRDDeviceScanner& CVRDDeviceScanner::operator=(const CVRDDeviceScanner& other) {
    // Goes through the virtual SetDeviceList, so an override of it also sees assignments; the copy
    // constructor copies the list directly.
    if (this != &other) SetDeviceList(other.m_list);
    return *this;
}

CVRDDeviceScanner::~CVRDDeviceScanner() { m_list.clear(); }

uint32_t CVRDDeviceScanner::GetNumDevices() { return static_cast<uint32_t>(m_list.size()); }

bool CVRDDeviceScanner::DeviceIDPresent(VRDDeviceID deviceID, bool rescan) {
    if (rescan) ScanHardware(256);
    for (const VRDDeviceInfo& i : m_list)
        if (i.deviceID == deviceID) return true;
    return false;
}

bool CVRDDeviceScanner::GetDeviceInfo(uint32_t index, VRDDeviceInfo& info, bool rescan) {
    if (rescan) ScanHardware(256);
    if (index >= m_list.size()) return false;
    info = m_list[index];
    // True only if the record's board index equals its list position. If board 0 was skipped for
    // an unreadable ID, position 0 holds board 1 and the result is false, although info has been
    // filled.
    return info.boardIndex == index;
}

VRDDeviceInfoList& CVRDDeviceScanner::GetDeviceList() { return m_list; }

const VRDDeviceInfoList& CVRDDeviceScanner::GetDeviceList() const { return m_list; }

void CVRDDeviceScanner::SortDeviceInfoList() {
    // Board indexes repeat when several types are scanned, since each type starts again at 0; the
    // stable sort keeps such records in scan order.
    std::stable_sort(m_list.begin(), m_list.end(),
                     [](const VRDDeviceInfo& a, const VRDDeviceInfo& b) { return a.boardIndex < b.boardIndex; });
}

// Runs one pass for each type bit set in the mask and returns the mask unchanged, not a device
// count. The default of 256 gives a single pass.
uint32_t CVRDDeviceScanner::ScanHardware(uint32_t boardTypeMask) {
    m_list.clear();
    for (uint32_t b = 1; b <= 256; b <<= 1) {
        // 0x1CE admits types 2, 4, 8, 64, 128 and 256; bits 1, 16 and 32 are passed over even when
        // the caller sets them.
        if (!(boardTypeMask & b & 0x1CEu)) continue;
        for (uint32_t i = 0;; ++i) {
            // A new object for each index keeps state from one board out of the next, and the
            // unique_ptr frees it on the break as well.
            std::unique_ptr<CVRDWinDriverInterface> card(new CVRDWinDriverInterface);
            if (!card->Open(i, false, b, nullptr)) break;  // the first board that does not open ends the pass
            VRDDeviceID id = ReadDeviceID(*card);
            if (id != DEVICE_ID_NOTFOUND) {
                VRDDeviceInfo info;
                info.deviceID = id;
                info.boardIndex = i;
                info.slot = card->GetSlotNumber();
                info.serialNumber = ReadSerialNumber(*card);
                // Gives text such as "Tolvan3G- 0, Slot 3", with the slot left out when it is 0.
                // DisplayName searches for this "- " and digit, so the two must change together.
                info.name = DeviceIDToString(id, false) + "- " + std::to_string(i);
                if (info.slot != 0) info.name += ", Slot " + std::to_string(info.slot);
                SetVideoFeatures(info);
                // Must run before Close, as it reads an audio register from the board.
                SetAudioFeatures(info, *card);
                m_list.push_back(info);
            }
            card->Close();
            // Types 64 and 128 are tried at index 0 only.
            if (b == 64 || b == 128) break;
        }
    }
    return boardTypeMask;
}

std::string CVRDDeviceScanner::DisplayName(const std::string& identifier) {
    // The scanner writes the model name, "- " and the index: the first "- "
    // that follows a character other than a blank and precedes a digit.
    for (size_t at = identifier.find("- "); at != std::string::npos; at = identifier.find("- ", at + 1)) {
        const bool digitNext = at + 2 < identifier.size() && identifier[at + 2] >= '0' && identifier[at + 2] <= '9';
        // Text that already has a blank before the dash is returned unchanged, so applying this
        // twice does no harm: "Tolvan3G- 0" becomes "Tolvan3G - 0" and then stays so.
        if (at > 0 && identifier[at - 1] != ' ' && digitNext)
            return identifier.substr(0, at) + " " + identifier.substr(at);
    }
    return identifier;
}

bool CVRDDeviceScanner::DeviceValuePresent(uint32_t value, bool rescan) {
    if (rescan) ScanHardware(256);
    for (const VRDDeviceInfo& i : m_list)
        if (i.reserved2[0] == value) return true;
    return false;
}

bool CVRDDeviceScanner::DeviceIDPresentEntry(VRDDeviceID deviceID, bool rescan) {
    return DeviceIDPresent(deviceID, rescan);
}

bool CVRDDeviceScanner::GetDeviceInfoEntry(uint32_t index, VRDDeviceInfo& info, bool rescan) {
    return GetDeviceInfo(index, info, rescan);
}

void CVRDDeviceScanner::SortDeviceInfoListEntry() { SortDeviceInfoList(); }

uint32_t CVRDDeviceScanner::GetNumDevicesEntry() { return GetNumDevices(); }

VRDDeviceInfoList& CVRDDeviceScanner::GetDeviceListEntry() { return m_list; }

VRDDeviceInfoList& CVRDDeviceScanner::GetDeviceListEntry2() { return m_list; }

// Works from deviceID alone, which must be set beforehand; no board access is needed.
void CVRDDeviceScanner::SetVideoFeatures(VRDDeviceInfo& d) {
    VRDDeviceID id = d.deviceID;
    d.numVideoInputs = static_cast<uint16_t>(GetNumVideoInputs(id));
    d.numVideoOutputs = static_cast<uint16_t>(GetNumVideoOutputs(id));
    d.numAnalogVideoInputs = static_cast<uint16_t>(GetNumAnalogVideoInputs(id));
    d.numAnalogVideoOutputs = static_cast<uint16_t>(GetNumAnalogVideoOutputs(id));
    d.numHDMIVideoInputs = static_cast<uint16_t>(GetNumHDMIVideoInputs(id));
    d.numHDMIVideoOutputs = static_cast<uint16_t>(GetNumHDMIVideoOutputs(id));
    d.numUpDownConverters = static_cast<uint16_t>(GetNumUpDownConverters(id));
    d.featureI = DeviceHasFeatureI(id);
    d.featureJ = DeviceHasFeatureJ(id);
    d.numUpDownConverters2 = static_cast<uint16_t>(GetNumUpDownConverters(id));
    d.featureH = DeviceHasFeatureH(id);
    d.featureD = DeviceHasFeatureD(id);
    d.alwaysFalse1 = false;
    d.featureFlag80 = DeviceHasFeatureFlag80(id);
    d.alwaysFalse2 = false;
    d.featureFlag100 = DeviceHasFeatureFlag100(id);
    d.featureF = DeviceHasFeatureF(id);
    d.colorSpaceMatrixSelect = DeviceHasColorSpaceMatrixSelect(id);
    d.featureC = DeviceHasFeatureC(id);
    d.lutSelect = DeviceHasLUTSelect(id);
    d.colorSpaceMatrixSelect2 = DeviceHasColorSpaceMatrixSelect(id);
    d.featureG = DeviceHasFeatureG(id);
    d.featureB = DeviceHasFeatureB(id);
    d.alwaysFalse3 = false;
    d.featureA = DeviceHasFeatureA(id);
    d.quadFormats = DeviceCanDoQuadFormats(id);
    d.alwaysFalse4 = false;
    d.input0Has3GStatus = DeviceHas3GInputStatus(id, 0);
    d.indexedFeatureA0 = DeviceHasIndexedFeatureA(id, 0);
    d.indexedFeatureB0 = DeviceHasIndexedFeatureB(id, 0);
    d.featureE = DeviceHasFeatureE(id);
    d.featureFlag08 = DeviceHasFeatureFlag08(id);
    d.featureFlag08Copy = DeviceHasFeatureFlag08(id);
    d.multiFormat = DeviceCanDoMultiFormat(id);
}

void CVRDDeviceScanner::SetAudioFeatures(VRDDeviceInfo& d, CVRDWinDriverInterface& card) {
    VRDDeviceID id = d.deviceID;
    // Emptying the lists first lets a record be filled again without duplicates. A model without
    // audio system 0 ends with all five lists empty.
    d.audioSampleRates.clear();
    d.audioChannelCounts.clear();
    d.audioBitsPerSample.clear();
    d.audioInputSources.clear();
    d.audioOutputs.clear();
    if (DeviceHasAudioSystem(id, 0)) {
        d.audioSampleRates.push_back(48000);
        if (DeviceCanDo96kHzAudio(id)) d.audioSampleRates.push_back(96000);
        d.audioBitsPerSample.push_back(32);
        d.audioInputSources.push_back(VRDFourCC('i', 's', 'd', 'i'));
        uint32_t reg24 = 0;
        // The 'iaes' source is listed only when bit 21 of the register is set; a failed read
        // merely leaves it out and the scan goes on.
        if (card.ReadRegister(RegAud1Control, reg24) && (reg24 & 0x200000u)) d.audioInputSources.push_back(VRDFourCC('i', 'a', 'e', 's'));
        if (DeviceHasAnalogAudioInput(id)) d.audioInputSources.push_back(VRDFourCC('i', 'a', 'l', 'g'));
        d.audioOutputs.push_back(VRDFourCC('o', 'u', 't', ' '));
        if (DeviceCanDoPlayback(id)) d.audioChannelCounts.push_back(8);
        d.numAudioSystems = static_cast<uint16_t>(GetNumAudioSystems(id));
    }
    d.audioChannelCountC = static_cast<uint16_t>(GetAudioChannelCountC(id));
    d.audioChannelCountA = static_cast<uint16_t>(GetAudioChannelCountA(id));
    d.numEmbeddedAudioInputChannels = static_cast<uint16_t>(GetNumEmbeddedAudioInputChannels(id));
    d.numHDMIAudioInputChannels = static_cast<uint16_t>(GetNumHDMIAudioInputChannels(id));
    d.audioChannelCountD = static_cast<uint16_t>(GetAudioChannelCountD(id));
    d.audioChannelCountB = static_cast<uint16_t>(GetAudioChannelCountB(id));
    d.maxAudioChannels = static_cast<uint16_t>(GetMaxAudioChannels(id));
    d.numHDMIAudioOutputChannels = static_cast<uint16_t>(GetNumHDMIAudioOutputChannels(id));
    d.deviceValueA = static_cast<uint16_t>(GetDeviceValueA(id));
    d.numSerialPorts = static_cast<uint16_t>(GetNumSerialPorts(id));
    d.deviceValueB = GetDeviceValueB(id);
}

void CVRDDeviceScanner::SetDeviceList(const VRDDeviceInfoList& list) { m_list = list; }
