// The worker that programs a bitfile into a device's flash. The file is read
// once into a sealed in-memory copy and every check (header, design, the part
// of the design now in flash, every length against the file and the flash)
// is made on that copy before the first erase; the flash is then programmed
// and verified from the same copy, so a file replaced or still being written
// cannot be programmed half-checked. The board is locked and claimed for the
// whole update; the pane polls progress through this object's card.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/system/ZAVThread.h"
#include "sdk/include/VRDDeviceInfo.h"

class CVRDCard;

class CVRDFirmwareInstallerThread : public ZAVThread
{
public:
    CVRDFirmwareInstallerThread(const VRDDeviceInfo& info, const std::string& bitfilePath, bool verbose);
    ~CVRDFirmwareInstallerThread() override;

    ZAVStatus ThreadRun() override;
    // The update itself: 2 on success, negative on failure.
    virtual int Run();
    virtual const std::string& GetBitfilePath() const;
    virtual bool Succeeded() const;
    virtual std::string GetStateText();
    virtual uint32_t GetProgressValue();
    virtual uint32_t GetProgressTotal();
    virtual void UpdateProgress();

    // Why the last run failed, in one line (empty on success).
    const std::string& failureReason() const { return mFailure; }
    int result() const { return mResult; }
    // The four-character code under which the board is claimed.
    static constexpr uint32_t kClaimCode = 0x5A617646u; // ZavF

protected:
    // Tests give the thread a card that misbehaves; before Start only.
    void ReplaceCard(CVRDCard* card);
    // Called once the file is in memory, before any check (tests replace the
    // file here to show the copy is what gets programmed).
    virtual void FileCopied() {}

private:
    int Fail(int code, const std::string& line);
    bool ReadWholeFile(std::vector<uint8_t>& bytes, std::string& error);

    VRDDeviceInfo mInfo;
    std::string mBitfilePath;
    bool mSucceeded = false;
    bool mVerbose = false;
    std::unique_ptr<CVRDCard> mCard;
    uint32_t mProgressTotal = 0;
    uint32_t mProgressValue = 0;
    uint32_t mFlashState = 0;
    int mResult = 0;
    std::string mFailure;
};
