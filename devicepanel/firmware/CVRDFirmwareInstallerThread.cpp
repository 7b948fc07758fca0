// Programs a checked in-memory copy of a bitfile into a device's flash on a
// worker thread, and answers the pane's progress polls.
#include "devicepanel/firmware/CVRDFirmwareInstallerThread.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/memfd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "devicepanel/firmware/FirmwareUpdateGuard.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/CVRDBitfile.h"
#include "sdk/src/CVRDCard.h"
#include "sdk/src/VRDDeviceFeatures.h"
#include "sdk/src/VRDDeviceIDs.h"

namespace {


// Flash size of a model, as the SDK's programmer lays it out.
uint64_t FlashBytes(VRDDeviceID id)
{
    // The larger sizes are tested first, so a device with both features gets the largest: 64 *
    // 0x40000 is 16 MiB, 32 gives 8 MiB and the fallback 16 gives 4 MiB. ReadWholeFile and Run use
    // the result as the upper bound for a bitfile.
    if (DeviceHasFeatureFlag400(id))
        return 64ull * 0x40000;
    if (DeviceHasFeatureK(id))
        return 32ull * 0x40000;
    return 16ull * 0x40000;
}

// The leading part name up to the first blank or NUL, for comparison.
std::string PartText(const char* text, size_t size)
{
    std::string out;
    // The index is tested before the character, so a field filled to its last byte without a NUL
    // is not read past its end. "abc12 x" gives "abc12".
    for (size_t i = 0; i < size && text[i] != '\0' && text[i] != ' '; ++i)
        out += text[i];
    return out;
}

// An anonymous, sealed in-memory file holding `bytes`: nothing can change it
// once sealed, and the SDK reads it through /proc/self/fd like any file.
int SealedCopy(const std::vector<uint8_t>& bytes)
{
    // Without MFD_ALLOW_SEALING the kernel would refuse the F_ADD_SEALS call below.
    int fd = ::memfd_create("zav-bitfile", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part of the buffer, so each pass continues at `done`.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        done += size_t(n);
    }
    // The seals come after the last write, because F_SEAL_WRITE would make further writes fail.
    // F_SEAL_SEAL fixes the set itself.
    if (::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Closes a descriptor at scope exit, so the early returns after it need no close of their own. A
// negative fd is left alone.
struct FdCloser
{
    int fd;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

// Keeps its own copies of the record and the path. The card object exists from here on, but it is
// opened only in Run, on the worker.
CVRDFirmwareInstallerThread::CVRDFirmwareInstallerThread(const VRDDeviceInfo& info, const std::string& bitfilePath,
                                                         bool verbose)
    : mInfo(info), mBitfilePath(bitfilePath), mVerbose(verbose), mCard(new CVRDCard())
{
}

CVRDFirmwareInstallerThread::~CVRDFirmwareInstallerThread()
{
    // The body must be over before the card goes.
    Stop();
    if (mCard)
        mCard->Close();
}

// Takes ownership of `card` and deletes the previous one. Run holds a raw pointer to the card
// until it returns, so a swap in mid-run would leave that pointer dangling.
void CVRDFirmwareInstallerThread::ReplaceCard(CVRDCard* card)
{
    mCard.reset(card);
}

// Reports success to the base class whatever the update did; the outcome is read through result(),
// Succeeded() and failureReason().
ZAVStatus CVRDFirmwareInstallerThread::ThreadRun()
{
    mResult = Run();
    return ZAV_STATUS_SUCCESS;
}

const std::string& CVRDFirmwareInstallerThread::GetBitfilePath() const
{
    return mBitfilePath;
}

bool CVRDFirmwareInstallerThread::Succeeded() const
{
    return mSucceeded;
}

// Asks the same card object that the worker programs through. While no card is open, the three
// values keep what they last held, zero at the start.
void CVRDFirmwareInstallerThread::UpdateProgress()
{
    if (mCard && mCard->IsOpen())
        mCard->GetFlashProgress(mProgressTotal, mProgressValue, mFlashState);
}

uint32_t CVRDFirmwareInstallerThread::GetProgressValue()
{
    UpdateProgress();
    return mProgressValue;
}

uint32_t CVRDFirmwareInstallerThread::GetProgressTotal()
{
    UpdateProgress();
    return mProgressTotal;
}

std::string CVRDFirmwareInstallerThread::GetStateText()
{
    UpdateProgress();
    // States 0 to 2 share one text, and since mFlashState starts at 0, a poll before the card is
    // open also reads "Erasing...". A value above 5 gives an empty string.
    switch (mFlashState) {
    case 0:
    case 1:
    case 2: return "Erasing...";
    case 3: return "Programming...";
    case 4: return "Verifying...";
    case 5: return "Done";
    default: return std::string();
    }
}

// Hands `code` back so that Run can log, record the reason and leave in one return statement.
int CVRDFirmwareInstallerThread::Fail(int code, const std::string& line)
{
    std::fprintf(stderr, "## ERROR:  CVRDFirmwareInstallerThread:  %s\n", line.c_str());
    mFailure = line;
    mSucceeded = false;
    return code;
}

bool CVRDFirmwareInstallerThread::ReadWholeFile(std::vector<uint8_t>& bytes, std::string& error)
{
    int fd = ::open(mBitfilePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "Bitfile '" + mBitfilePath + "' not found";
        return false;
    }
    FdCloser closer{fd};
    struct stat st;
    // The test is made on the open descriptor, not the path, so it describes the very file that is
    // read below. Directories and empty files are refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        error = "Bitfile '" + mBitfilePath + "' is not a readable file";
        return false;
    }
    // Nothing larger than the device's flash is read in at all.
    if (uint64_t(st.st_size) > FlashBytes(mInfo.deviceID)) {
        error = "Bitfile of " + std::to_string(st.st_size) + " bytes is larger than the device's flash";
        return false;
    }
    bytes.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        // A read interrupted by a signal is repeated; end of file or another error ends the loop
        // and is caught by the length comparison below.
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    bytes.resize(done);
    // A file that shrank after fstat gives fewer bytes than st_size and is refused; bytes appended
    // meanwhile are not read.
    if (done != size_t(st.st_size))
        error = "Bitfile '" + mBitfilePath + "' could not be read whole";
    return done == size_t(st.st_size);
}

// Every refusal returns before ProgramFlash is called. The order matters: lock and claim come
// before the first register write, and the checks run on the sealed copy that is later programmed.
int CVRDFirmwareInstallerThread::Run()
{
    mSucceeded = false;
    mFailure.clear();
    if (!mCard->Open(mInfo.boardIndex))
        return Fail(-7, "Device not open");
    if (mBitfilePath.empty())
        return Fail(-11, "Bitfile path is empty!");

    // Nobody else may touch the board while it is programmed: one lock for
    // every updater on this computer, and the board's claim for the programs
    // that use it.
    FirmwareUpdateGuard guard(mInfo.boardIndex);
    std::string why;
    if (!guard.Lock(why))
        return Fail(-12, "Board locked: " + why);
    const int32_t pid = int32_t(::getpid());
    if (!mCard->ClaimBoardForApplication(kClaimCode, pid))
        return Fail(-12, "Board is in use by another program; close it and try again");
    // Built only after the claim succeeded, so a refused claim is not released. Being declared
    // after `guard`, it is destroyed first, and the claim goes back while the guard still exists.
    struct Release
    {
        CVRDCard* card;
        int32_t pid;
        ~Release() { card->ReleaseBoardForApplication(kClaimCode, pid); }
    } release{mCard.get(), pid};

    mCard->WriteRegister(kVRegFlashDone, 0);
    uint32_t installedLength = 0;
    std::string installedDate, installedTime;
    if (!mCard->GetInstalledBitfileInfo(installedLength, installedDate, installedTime))
        std::fprintf(stderr, "## WARNING:  CVRDFirmwareInstallerThread:  Unable to obtain installed bitfile info\n");
    std::string serial;
    mCard->GetSerialNumberString(serial);

    // One read of the file; everything below works on this copy.
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(bytes, why))
        return Fail(-7, why);
    FileCopied();
    const int copyFd = SealedCopy(bytes);
    if (copyFd < 0)
        return Fail(-16, "Unable to allocate bitfile buffer");
    FdCloser copyCloser{copyFd};
    // The path, such as /proc/self/fd/9 for descriptor 9, is valid only in this process and while
    // the descriptor is open, so copyCloser must outlive ProgramFlash.
    const std::string copyPath = "/proc/self/fd/" + std::to_string(copyFd);

    CVRDBitfile bitfile;
    if (!bitfile.Open(copyPath))
        return Fail(-7, "Bitfile '" + mBitfilePath + "' is not a valid bitfile: " + bitfile.GetLastError());
    const int32_t streamLength = bitfile.GetProgramStreamLength();
    const int32_t fileLength = bitfile.GetFileStreamLength();
    std::vector<uint8_t> stream;
    int32_t read = -1;
    // The header's lengths are bounded before they size a buffer; a negative one would turn into a
    // huge size_t. When this test fails, `read` stays -1 and the check below refuses the file.
    if (streamLength > 0 && streamLength <= fileLength) {
        stream.assign(size_t(streamLength) + 512, 0xFF);
        // This read proves that the whole program stream can be had; ProgramFlash is given the
        // path, not this buffer.
        read = bitfile.GetProgramByteStream(stream.data(), uint32_t(streamLength));
    }
    const std::string description = mBitfilePath + " - " + bitfile.GetDate() + " " + bitfile.GetTime();
    if (read != streamLength || streamLength <= 0)
        return Fail(-2, "Invalid bitfile length, read " + std::to_string(read) + " bytes, expected " +
                            std::to_string(streamLength));
    // The match must be exact: with 1000 in the header, files of 999 and 1001 bytes are both
    // refused.
    if (fileLength <= 0 || uint64_t(fileLength) != bytes.size())
        return Fail(-2, "Invalid bitfile length, file holds " + std::to_string(bytes.size()) + " bytes, header says " +
                            std::to_string(fileLength));
    if (uint64_t(fileLength) > FlashBytes(mInfo.deviceID))
        return Fail(-2, "Bitfile of " + std::to_string(fileLength) + " bytes is larger than the device's flash");
    if (!bitfile.IsCompatibleWithDevice(mInfo.deviceID))
        return Fail(-2, "Bitfile design '" + bitfile.GetDesignName() + "' is not compatible with device '" +
                            mInfo.name + "'");
    VRDBitFileInfo installed{};
    if (mCard->DriverGetBitFileInformation(installed, 0)) {
        const std::string installedPart = PartText(installed.partName, sizeof installed.partName);
        // The file's part is cut to the installed length, so the installed name only has to be a
        // prefix: "abc12" accepts "abc12-2" but not "abc1". If the driver gives no information or
        // a blank part, the comparison is skipped.
        const std::string filePart = bitfile.GetPartName().substr(0, installedPart.size());
        if (!installedPart.empty() && filePart != installedPart)
            return Fail(-2, "Bitfile part '" + bitfile.GetPartName() + "' does not match the installed part '" +
                                installedPart + "'");
    }
    bitfile.Close();

    const std::string lines = "    bitfile: " + mBitfilePath + "\n     device: " + mInfo.name + ", S/N " + serial +
                              "\n   firmware: " + description + "\n";
    if (mVerbose)
        std::fprintf(stderr, "## NOTE:  CVRDFirmwareInstallerThread:  Firmware update started\n%s", lines.c_str());

    guard.BeginProgramming();
    // The only place where mSucceeded can become true. Both outcomes below call EndProgramming
    // before they return.
    mSucceeded = mCard->ProgramFlash(copyPath.c_str());
    if (!mSucceeded) {
        std::fprintf(stderr,
                     "## ERROR:  CVRDFirmwareInstallerThread:  'ProgramMainFlash' failed\n     bitfile: %s\n"
                     "      device: %s, S/N %s\n   serialNum: %s\n    firmware: %s\n",
                     mBitfilePath.c_str(), mInfo.name.c_str(), serial.c_str(), serial.c_str(), description.c_str());
        std::fprintf(stderr, "## ERROR:  CVRDFirmwareInstallerThread:  Firmware update failed\n%s", lines.c_str());
        mFailure = "Firmware update failed";
        guard.EndProgramming();
        return -2;
    }
    if (mVerbose)
        std::fprintf(stdout, "## NOTE:  CVRDFirmwareInstallerThread:  Firmware update completed\n%s", lines.c_str());
    std::fflush(stdout);
    guard.EndProgramming();
    return 2;
}
