// An FPGA configuration file (.bit): checks and parses its header, tells
// which board model the design is for and hands out the whole file or just
// the programming stream.
#ifndef CVRDBITFILE_H
#define CVRDBITFILE_H

#include "sdk/include/VRDEnums.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

class CVRDBitfile {
public:
    CVRDBitfile();
    virtual ~CVRDBitfile();

    virtual bool Open(const char* path);
    // Reads the header up to the sync word and parses it; on failure the
    // object stays closed and GetLastError says why.
    virtual bool Open(const std::string& path);
    virtual void Close();

    virtual const std::string& GetDate() const;
    virtual const std::string& GetTime() const;
    virtual const std::string& GetDesignName() const;
    virtual const std::string& GetPartName() const;

    // The design is the model's own, or one the model also accepts.
    virtual bool IsCompatibleWithDevice(VRDDeviceID deviceID) const;
    // The model the design name stands for; -1 when unknown.
    virtual VRDDeviceID GetDeviceIDFromDesign() const;
    virtual const std::string& GetLastError() const;

    // -1 when not open.
    virtual int32_t GetProgramStreamLength() const;
    virtual int32_t GetFileStreamLength() const;
    // Copy the programming stream / the whole file into the caller's buffer;
    // the number of bytes copied, -1 when not open or the file ends early.
    virtual int32_t GetProgramByteStream(uint8_t* buffer, uint32_t length);
    virtual int32_t GetFileByteStream(uint8_t* buffer, uint32_t length);

protected:
    // Appends the leading letters, digits and '_' of the text.
    virtual void SetDesignName(const char* text);
    // The header buffer ends with FF FF FF FF AA 99.
    virtual bool FindSyncWord() const;
    // Parses the header buffer; error stays empty on success.
    virtual void ParseHeader(std::string& error, int32_t& streamAdjustment);
    virtual void Init();

    std::ifstream mFile;
    std::vector<uint8_t> mHeader;  // file start up to and including the sync word
    uint32_t mProgramStreamOffset;
    std::string mDate;
    std::string mTime;
    std::string mDesignName;
    std::string mPartName;
    std::string mLastError;
    uint32_t mProgramStreamLength;
    uint32_t mFileLength;
    bool mOpen;
    uint32_t mByteCount;  // bytes handed out since Open

private:
    CVRDBitfile(const CVRDBitfile&) = delete;
    CVRDBitfile& operator=(const CVRDBitfile&) = delete;
};

#endif
