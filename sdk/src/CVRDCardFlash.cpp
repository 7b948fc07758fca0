// Programming and verifying the configuration flash from a firmware bitfile
// over the flash command registers 58-61, with the progress in driver-kept
// virtual registers that another program can poll.
//
// A bitfile is outside input: it is checked whole (header, design, every
// length) before anything is erased, and every register write and busy wait
// of the programming counts, so a failure is never reported as success.
#include <chrono>
#include <thread>

#include "sdk/src/CVRDBitfile.h"
#include "sdk/src/CVRDCard.h"
#include "sdk/src/CVRDDeviceScanner.h"

namespace {

constexpr uint32_t kFlashControl = kRegSerixxFlashControlStatus, kFlashAddress = kRegSerixxFlashAddress,
                   kFlashDIN = kRegSerixxFlashDIN, kFlashDOUT = kRegSerixxFlashDOUT;
// Tested in the value read back from the same register that takes the commands.
constexpr uint32_t kFlashBusy = 1u << 8;
// Command codes for kFlashControl. Commands that need an address or data take them from
// kFlashAddress and kFlashDIN, so those registers are written before the command.
constexpr uint32_t kWriteEnable = 6, kWriteStatus = 1, kEraseBlock = 216, kProgramPage = 2, kReadWord = 11;
constexpr uint32_t kEnterLargeAddressing = 23;
// Published in kVRegFlashState for a polling program; GetFlashProgress also answers kStateDone
// when that register cannot be read.
constexpr uint32_t kStateErasing = 0, kStateProgramming = 3, kStateVerifying = 4, kStateDone = 5;
constexpr uint32_t kPageBytes = 256, kPageWords = 64;
constexpr uint32_t kFlashProgramReg = RegFlashProgramReg;

// Erase blocks (of 256 KiB) and erase work in words, by model.
void FlashGeometry(VRDDeviceID id, uint32_t& blocks, uint32_t& eraseWords, bool& largest) {
    // In each case eraseWords is the flash size in 32-bit words: 16 blocks of 0x40000 bytes are
    // 0x400000 bytes, or 0x100000 words. Keep the two in step, because ProgramFlash adds
    // eraseWords to its total while EraseFlashSectors counts progress by block.
    largest = DeviceHasFeatureFlag400(id);
    if (largest) {
        blocks = 64;
        eraseWords = 0x400000;
    } else if (DeviceHasFeatureK(id)) {
        blocks = 32;
        eraseWords = 0x200000;
    } else {
        blocks = 16;
        eraseWords = 0x100000;
    }
}

}  // namespace

// Returns true once the busy bit is clear, and false on a failed status read or when
// m_flashBusyTimeoutMs has run out. The status is read at least once, even with a timeout of 0.
// The steady clock keeps changes of the system time from shortening or stretching the wait.
bool CVRDCard::WaitForFlashNotBusy() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_flashBusyTimeoutMs);
    for (uint32_t polls = 0;; ++polls) {
        // The clock is read before the status, so "busy" is only answered for
        // a reading taken after the deadline, however long this thread slept.
        const bool expired = std::chrono::steady_clock::now() >= deadline;
        uint32_t status = 0;
        if (!ReadRegister(kFlashControl, status)) return false;
        if (!(status & kFlashBusy)) return true;
        if (expired) return false;
        // Erases take milliseconds: after a burst of polls, stop spinning.
        if (polls > 1000) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// Waits for the command to finish, so the next register write cannot overtake an operation still
// running in the flash.
bool CVRDCard::FlashCommand(uint32_t command) {
    return WriteRegister(kFlashControl, command) && WaitForFlashNotBusy();
}

bool CVRDCard::GetFlashProgress(uint32_t& total, uint32_t& done, uint32_t& state) {
    total = 0;
    done = 0;
    state = kStateDone;
    ReadRegister(kVRegFlashTotal, total);
    ReadRegister(kVRegFlashDone, done);
    uint32_t s = kStateDone;
    // Read into a separate variable, so a failed read keeps the kStateDone fallback.
    if (ReadRegister(kVRegFlashState, s)) state = s;
    return true;
}

bool CVRDCard::GetFlashProgramRegBit9() {
    uint32_t v = 0;
    return ReadRegister(kFlashProgramReg, v) && (v & (1u << 9));
}

// Writes 0 to the flash status register first, to lift the protection that ProgramFlash restores
// at its end. The step is the number of progress bytes to count for each block.
bool CVRDCard::EraseFlashSectors(uint32_t blocks, uint32_t step) {
    bool ok = FlashCommand(kWriteEnable) && WriteRegister(kFlashDIN, 0) && FlashCommand(kWriteStatus);
    uint32_t address = 0;
    for (uint32_t b = 0; b < blocks && ok; ++b) {
        // A 256 KiB block is four sectors of 0x10000 bytes. The address runs on across blocks, so
        // block 1 starts at 0x40000.
        for (int sector = 0; sector < 4 && ok; ++sector) {
            // Write enable is sent again for every sector, because serial flash drops it when an
            // erase or program operation ends.
            ok = WriteRegister(kFlashAddress, address) && FlashCommand(kWriteEnable) && FlashCommand(kEraseBlock);
            address += 0x10000;
        }
        m_flashProgressBytes += step;
        WriteRegister(kVRegFlashDone, m_flashProgressBytes);
    }
    return ok;
}

// Here blocks counts units of 0x10000 bytes, so 2 blocks means 0x8000 words. An erased word reads
// as 0xFFFFFFFF, and the first other value or failed access ends the check. The 64-bit address
// keeps the loop end from wrapping at 4 GiB.
bool CVRDCard::VerifyFlashErased(uint32_t blocks) {
    const uint64_t end = static_cast<uint64_t>(blocks) * 0x10000;
    for (uint64_t a = 0; a < end; a += 4) {
        uint32_t word = 0;
        if (!WriteRegister(kFlashAddress, static_cast<uint32_t>(a)) || !FlashCommand(kReadWord) ||
            !ReadRegister(kFlashDOUT, word) || word != 0xFFFFFFFFu)
            return false;
    }
    return true;
}

// Reads and checks the whole bitfile into `image` (length bytes of data, then
// at least 512 bytes of 0xFF so whole words and pages can be taken past the
// end). With checkDevice the design must suit this card.
bool CVRDCard::LoadFlashImage(const char* path, std::vector<uint8_t>& image, uint32_t& length, bool checkDevice) {
    if (!path) return false;
    CVRDBitfile bitfile;
    if (!bitfile.Open(path)) return false;
    const int32_t fileLength = bitfile.GetFileStreamLength();
    const int32_t streamLength = bitfile.GetProgramStreamLength();
    uint32_t blocks, eraseWords;
    bool largest;
    FlashGeometry(m_deviceID, blocks, eraseWords, largest);
    const uint64_t flashBytes = static_cast<uint64_t>(blocks) * 0x40000;
    // Lengths from the file: the image must fit the flash, and the stream
    // that field 'e' announces must really be in the file.
    if (fileLength <= 0 || static_cast<uint64_t>(fileLength) > flashBytes || streamLength <= 0 ||
        streamLength > fileLength)
        return false;
    // The size comes from the file, so a failed allocation is turned into a normal false result.
    try {
        image.assign(static_cast<size_t>(fileLength) + 512, 0xFF);
    } catch (...) {
        return false;
    }
    // The stream first: the reader's byte count keeps growing across reads.
    std::vector<uint8_t> stream(static_cast<size_t>(streamLength));
    // Only the count matters: the read shows that the announced stream can really be delivered,
    // and its bytes are then dropped. The flash gets the whole file, header included.
    if (bitfile.GetProgramByteStream(stream.data(), static_cast<uint32_t>(streamLength)) != streamLength) return false;
    if (bitfile.GetFileByteStream(image.data(), static_cast<uint32_t>(fileLength)) != fileLength) return false;
    if (checkDevice && !bitfile.IsCompatibleWithDevice(m_deviceID)) return false;
    // Set last, so length is valid only when the function returns true; image may already have
    // been changed on a failure.
    length = static_cast<uint32_t>(fileLength);
    return true;
}

// Compares the flash with the image word by word and adds to the shared progress count. The image
// must hold at least 4 bytes beyond length, which LoadFlashImage provides.
bool CVRDCard::VerifyFlashImage(const std::vector<uint8_t>& image, uint32_t length) {
    if (!WriteRegister(kVRegFlashState, kStateVerifying)) return false;
    // Rounds up and covers at least one byte past the data: for 1000 bytes it gives 251 words, the
    // last one all padding. That word matches because the padding is 0xFF, like erased flash.
    const uint32_t words = (length + 4) / 4;
    uint32_t mismatches = 0;
    bool ok = true;
    for (uint32_t i = 0, address = 0; i < words; ++i, address += 4) {
        uint32_t word = 0;
        if (!WriteRegister(kFlashAddress, address) || !FlashCommand(kReadWord) || !ReadRegister(kFlashDOUT, word)) {
            ok = false;
            break;
        }
        const uint8_t* p = &image[address];
        // The lowest byte comes first, exactly as ProgramFlash packs its words; changing one
        // without the other would make every check fail.
        uint32_t expected = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                            (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
        m_flashProgressBytes += 4;
        WriteRegister(kVRegFlashDone, m_flashProgressBytes);
        // One mismatch already decides the result; the second one ends the reading early.
        if (word != expected && ++mismatches == 2) break;
    }
    return ok && mismatches == 0;
}

bool CVRDCard::VerifyFlash(const char* path) {
    std::vector<uint8_t> image;
    uint32_t length = 0;
    // The design check is off, so a file made for another model can still be compared with this
    // card's flash.
    if (!LoadFlashImage(path, image, length, false)) return false;
    return VerifyFlashImage(image, length);
}

// Runs in fixed phases: check the file, erase, program page by page, verify, protect. The flag ok
// carries the first failure forward, so later phases are skipped, but the closing steps run once
// the flash work has begun.
bool CVRDCard::ProgramFlash(const char* path) {
    // Erase, programming and verify all add to this member, so it must start from zero on each
    // run.
    m_flashProgressBytes = 0;
    std::vector<uint8_t> image;
    uint32_t length = 0;
    // Everything about the file is settled before the flash is touched.
    if (!IsOpen() || !LoadFlashImage(path, image, length, true)) return false;
    if (!DeviceCanDoPlayback(m_deviceID)) return false;

    uint32_t blocks, eraseWords;
    bool largest;
    FlashGeometry(m_deviceID, blocks, eraseWords, largest);
    // Always leaves some padding in the last page: 1000 bytes need 4 pages, while 1024 bytes take
    // 5, the last of them all 0xFF.
    const uint32_t pages = (length + kPageBytes) / kPageBytes;
    // Words to verify, to program and to erase. For 1000 bytes on a 16-block flash this is 251 +
    // 256 + 1048576 = 1049083 words, or 4196332 bytes. That equals what the phases count: 4194304
    // erasing, 1024 programming and 1004 verifying.
    const uint64_t work = (static_cast<uint64_t>(length) + 4) / 4 + static_cast<uint64_t>(pages) * kPageWords + eraseWords;
    const uint32_t total = static_cast<uint32_t>(work * 4);
    // Page rounding reaches at most 256 bytes past length, and the loop below indexes whole pages,
    // so the image must cover them.
    if (image.size() < static_cast<size_t>(pages) * kPageBytes) image.resize(static_cast<size_t>(pages) * kPageBytes, 0xFF);

    bool ok = true;
    // Only the largest flash gets this command, and it must come before the first erase or program
    // address is used.
    if (largest) ok = WriteRegister(kFlashAddress, 0) && FlashCommand(kEnterLargeAddressing);
    ok = ok && WriteRegister(kVRegFlashTotal, total) && WriteRegister(kVRegFlashDone, 0) &&
         WriteRegister(kVRegFlashState, kStateErasing);
    ok = ok && EraseFlashSectors(blocks, 0x40000);

    ok = ok && WriteRegister(kVRegFlashState, kStateProgramming);
    for (uint32_t page = 0, address = 0; page < pages && ok; ++page, address += kPageBytes) {
        // Each page needs its own write enable. Its 64 words then go one after another through
        // kFlashDIN, and the page command follows once the address is set.
        ok = FlashCommand(kWriteEnable);
        for (uint32_t w = 0; w < kPageWords && ok; ++w) {
            const uint8_t* p = &image[address + 4 * w];
            uint32_t word = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                            (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
            ok = WriteRegister(kFlashDIN, word);
        }
        ok = ok && WriteRegister(kFlashAddress, address) && FlashCommand(kProgramPage);
        m_flashProgressBytes += kPageBytes;
        WriteRegister(kVRegFlashDone, m_flashProgressBytes);
    }
    ok = ok && FlashCommand(kWriteEnable) && WriteRegister(kFlashDIN, 0x1C) && FlashCommand(kWriteStatus);

    ok = ok && VerifyFlashImage(image, length);

    // Protect the flash again and say the work is over, whatever the outcome.
    FlashCommand(kWriteEnable);
    WriteRegister(kFlashDIN, 0x9C);
    FlashCommand(kWriteStatus);
    // Shows the work as complete even after an early failure, so a polling program is not left
    // waiting; success is known only from the return value.
    WriteRegister(kVRegFlashDone, total);
    WriteRegister(kVRegFlashState, kStateDone);
    return ok;
}

// ---- RS-422 ports --------------------------------------------------------------

bool CVRDCard::SetRS422BaudRate(uint32_t port, uint32_t baud) {
    // The second limit holds even if a model reports more serial ports, because only ports 0 and 1
    // are handled here.
    if (port >= GetNumSerialPorts(m_deviceID) || port > 1) return false;
    uint32_t code;
    switch (baud) {
        case 38400: code = 0; break;
        case 19200: code = 1; break;
        case 9600: code = 2; break;
        default: return false;
    }
    // The code goes into bits 16-18: 9600 baud is code 2, which is 0x20000 in the register. Other
    // bits are outside the mask.
    return WriteRegister(vrdreg::RS422Control.reg[port], code, 0x70000, 16);
}

bool CVRDCard::GetRS422BaudRate(uint32_t port, uint32_t& baud) {
    if (port >= GetNumSerialPorts(m_deviceID) || port > 1) return false;
    uint32_t code = 0;
    if (!ReadRegister(vrdreg::RS422Control.reg[port], code, 0x70000, 16)) return false;
    static const uint32_t kBauds[3] = {38400, 19200, 9600};
    // The three-bit field can hold 3-7, which have no rate here; baud is then left unchanged.
    if (code > 2) return false;
    baud = kBauds[code];
    return true;
}

bool CVRDCard::GetRS422BaudRateChecked(uint32_t port, uint32_t* baud) { return baud && GetRS422BaudRate(port, *baud); }

bool CVRDCard::SetRS422Parity(uint32_t port, uint32_t code) {
    if (port >= GetNumSerialPorts(m_deviceID) || port > 1 || code > 2) return false;
    const uint32_t reg = vrdreg::RS422Control.reg[port];
    // Code 0 needs only bit 13. Bit 12 may keep its old value, since GetRS422Parity tests bit 13
    // first.
    if (code == 0) return WriteRegister(reg, 1, 1u << 13, 13);
    uint32_t v = 0;
    if (!ReadRegister(reg, v)) return false;
    // Codes 1 and 2 need both bits settled together: 13 is cleared, and 12 is set only for code 2.
    // The rest of the register is written back as it was read.
    v &= ~0x3000u;
    if (code == 2) v |= 1u << 12;
    return WriteRegister(reg, v);
}

bool CVRDCard::GetRS422Parity(uint32_t port, uint32_t& code) {
    if (port >= GetNumSerialPorts(m_deviceID) || port > 1) return false;
    uint32_t v = 0;
    if (!ReadRegister(vrdreg::RS422Control.reg[port], v)) return false;
    code = (v & (1u << 13)) ? 0 : (v & (1u << 12)) ? 2 : 1;
    return true;
}

bool CVRDCard::GetRS422ParityChecked(uint32_t port, uint32_t* code) { return code && GetRS422Parity(port, *code); }

// ---- Driver-kept settings ------------------------------------------------------

bool CVRDCard::SetInputVideoSelect(uint32_t value) {
    bool ok = WriteRegister(kVRegVideoInput, value);
    // The reload follows the write and runs whether or not it succeeded; the result describes the
    // write alone.
    ReloadBitfileForMode(VRD_FORMAT_UNKNOWN);
    return ok;
}

bool CVRDCard::SetSecondaryVideoFormat(VRDVideoFormat format) {
    bool ok = WriteRegister(kVRegSecondaryVideoFormat, static_cast<uint32_t>(format));
    ReloadBitfileForMode(VRD_FORMAT_UNKNOWN);
    return ok;
}

bool CVRDCard::IsVirtualRegister10371Code() {
    uint32_t v = 0;
    return GetVirtualRegister10371(v) && (v == 56071 || v == 56072);
}

uint32_t CVRDCard::GetReservedValue(uint32_t) { return 2; }

// Looks first for this very board, by number and model, and only then for the first board of the
// same model. If neither is found, info stays untouched.
bool CVRDCard::GetDeviceInfo(VRDDeviceInfo& info) {
    CVRDDeviceScanner scanner;
    const VRDDeviceInfoList& list = scanner.GetDeviceList();
    for (const VRDDeviceInfo& d : list)
        if (d.boardIndex == m_boardNumber && d.deviceID == m_deviceID) {
            info = d;
            return true;
        }
    for (const VRDDeviceInfo& d : list)
        if (d.deviceID == m_deviceID) {
            info = d;
            return true;
        }
    return false;
}
