// .bit header layout (numbers big-endian): a fixed 13-byte preamble, then
// keyed fields 'a' design, 'b' part, 'c' date, 'd' time, each a 2-byte length
// and text, then 'e' with the 4-byte length of the programming stream, which
// contains the sync word FF FF FF FF AA 99.  Lengths come from the file, so
// every one is checked against the bytes actually read.
#include "sdk/src/CVRDBitfile.h"

#include "sdk/src/CDesignNameToDeviceIDMapMaker.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Open reads far past these 13 bytes, but ParseHeader compares them first. Their count is also the
// offset at which the key of field 'a' is expected.
const uint8_t kPreamble[13] = {0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x00, 0x00, 0x01};
// FindSyncWord compares these six bytes with the tail of the header buffer, so the array size also
// sets how many bytes that buffer must hold first.
const uint8_t kSyncWord[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0x99};
// The sync word must end within this many bytes of the file start.
const size_t kMaxHeaderBytes = 182;
// One byte short of the six-byte sync word, so no match can be missed by testing only after the
// sixth byte arrives.
const size_t kFirstRead = 5;

// The cast to unsigned char is needed because std::isalnum is undefined for negative values, which
// a plain char above 0x7F can be. NUL is not accepted, and SetDesignName relies on that to stop at
// the end of its text.
bool IsDesignNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Text of a field: its bytes up to the first NUL inside the length.
std::string FieldText(const uint8_t* p, size_t length)
{
    // Without a NUL the search ends at p + length and the whole field is kept. The four bytes 'a'
    // 'b' 'c' NUL give "abc", and a zero length gives an empty string.
    const uint8_t* end = std::find(p, p + length, uint8_t(0));
    return std::string(reinterpret_cast<const char*>(p), size_t(end - p));
}

// Takes the reported offset, which ParseHeader counts separately from the real one.
std::string KeyMismatch(size_t reportedOffset, char expected, uint8_t found)
{
    return "ParseHeader failed at or near byte offset " + std::to_string(reportedOffset) + ", expected '" +
           std::string(1, expected) + "', instead got '" + std::string(1, char(found)) + "'";
}

// Shares the wording of KeyMismatch but is given the true offset, so the numbers in the two kinds
// of message are not on the same scale.
std::string PastEnd(size_t offset, char key)
{
    return "ParseHeader failed at or near byte offset " + std::to_string(offset) + ", field '" +
           std::string(1, key) + "' runs past the end of the header";
}

}  // namespace

CVRDBitfile::CVRDBitfile()
    : mProgramStreamOffset(0), mProgramStreamLength(0), mFileLength(0), mOpen(false), mByteCount(0)
{
    // During construction a virtual call resolves to this class, so an override of Init in a
    // derived class does not run here.
    Init();
}

CVRDBitfile::~CVRDBitfile()
{
    Close();
}

bool CVRDBitfile::Open(const char* path)
{
    // A null path becomes an empty one and goes through the normal open failure, so the caller
    // still gets false and an error text.
    return Open(std::string(path ? path : ""));
}

bool CVRDBitfile::Open(const std::string& path)
{
    // Clears the texts, the byte count and the last error of an earlier file. SetDesignName
    // appends, so without this a second Open would join two design names.
    Close();
    mHeader.clear();

    struct stat st;
    // A failed stat is not an error by itself: the length becomes 0 and the open below decides the
    // result.
    mFileLength = ::stat(path.c_str(), &st) == 0 ? uint32_t(st.st_size) : 0;

    // Drops end-of-file and failure flags that reading an earlier file may have left on the
    // stream.
    mFile.clear();
    mFile.open(path, std::ios::in | std::ios::binary);
    if (!mFile.is_open()) {
        mLastError = "Unable to open bitfile";
        return false;
    }

    uint8_t first[kFirstRead];
    mFile.read(reinterpret_cast<char*>(first), kFirstRead);
    bool found = false;
    if (size_t(mFile.gcount()) == kFirstRead) {
        mHeader.assign(first, first + kFirstRead);
        // Grows the header one byte at a time and tests its tail after each, so it stops exactly
        // at the end of the first sync word. The 182nd byte is still tested; a sync word ending
        // later is not found.
        while (mHeader.size() < kMaxHeaderBytes) {
            const int c = mFile.get();
            if (c == std::char_traits<char>::eof())
                break;
            mHeader.push_back(uint8_t(c));
            if (FindSyncWord()) {
                found = true;
                break;
            }
        }
    }
    if (!found) {
        mLastError = "Couldn't find bit file sync word";
        mFile.close();
        return false;
    }

    // Reached only with a sync word in the buffer. The error text alone decides success, so each
    // early return of ParseHeader must set it.
    std::string error;
    int32_t adjustment = 0;
    ParseHeader(error, adjustment);
    mLastError = error;
    if (error.empty()) {
        // ParseHeader returns header size minus stream start, so this subtraction gives back the
        // start. With 160 header bytes and a start of 148 the adjustment is 12, and 160 - 12 is
        // 148.
        mProgramStreamOffset = uint32_t(int64_t(mHeader.size()) - adjustment);
        mOpen = true;
    } else {
        mFile.close();
    }
    return mOpen;
}

void CVRDBitfile::Close()
{
    // Safe to repeat: the file is closed only when open and the rest are plain resets. The header
    // buffer is not cleared here, which is why Open clears it itself.
    if (mFile.is_open())
        mFile.close();
    mOpen = false;
    mByteCount = 0;
    mProgramStreamOffset = 0;
    mDate.clear();
    mTime.clear();
    mDesignName.clear();
    mPartName.clear();
    mLastError.clear();
}

const std::string& CVRDBitfile::GetDate() const { return mDate; }
const std::string& CVRDBitfile::GetTime() const { return mTime; }
const std::string& CVRDBitfile::GetDesignName() const { return mDesignName; }
const std::string& CVRDBitfile::GetPartName() const { return mPartName; }
const std::string& CVRDBitfile::GetLastError() const { return mLastError; }

bool CVRDBitfile::IsCompatibleWithDevice(VRDDeviceID deviceID) const
{
    // An exact match wins unless both names are empty, so a bitfile without a design name is not
    // taken for a model that has no name either.
    if (mDesignName == GetDesignNameForDeviceID(deviceID))
        return !mDesignName.empty();
    // Accepted substitutes come in pairs, listed in both directions. A new pair needs a case for
    // each of its two models.
    switch (deviceID) {
    case DEVICE_ID_TOLVAN3G:
        return mDesignName == GetDesignNameForDeviceID(DEVICE_ID_TOLVAN3GQUAD) || mDesignName == "T3G_p2p";
    case DEVICE_ID_TOLVAN3GQUAD:
        return mDesignName == GetDesignNameForDeviceID(DEVICE_ID_TOLVAN3G) || mDesignName == "T3G_quad_p2p";
    case DEVICE_ID_ONDRA4K:
        return mDesignName == GetDesignNameForDeviceID(DEVICE_ID_ONDRA4KUFC);
    case DEVICE_ID_ONDRA4KUFC:
        return mDesignName == GetDesignNameForDeviceID(DEVICE_ID_ONDRA4K);
    case DEVICE_ID_TOLVAN4:
        return mDesignName == GetDesignNameForDeviceID(DEVICE_ID_TOLVAN4UFC);
    case DEVICE_ID_TOLVAN4UFC:
        return mDesignName == GetDesignNameForDeviceID(DEVICE_ID_TOLVAN4);
    default:
        return false;
    }
}

VRDDeviceID CVRDBitfile::GetDeviceIDFromDesign() const
{
    // Works on the design name left by the last Open; Close empties it.
    const auto it = DesignNameToDeviceIDMap.find(mDesignName);
    return it == DesignNameToDeviceIDMap.end() ? DEVICE_ID_NOTFOUND : it->second;
}

int32_t CVRDBitfile::GetProgramStreamLength() const
{
    return mOpen ? int32_t(mProgramStreamLength) : -1;
}

int32_t CVRDBitfile::GetFileStreamLength() const
{
    return mOpen ? int32_t(mFileLength) : -1;
}

int32_t CVRDBitfile::GetProgramByteStream(uint8_t* buffer, uint32_t length)
{
    if (!mOpen || (!buffer && length))
        return -1;
    // A read that hit the end of the file leaves the fail flag set, and seekg does nothing while
    // it is set.
    mFile.clear();
    mFile.seekg(std::streamoff(mProgramStreamOffset), std::ios::beg);
    uint32_t copied = 0;
    while (mByteCount < mProgramStreamLength && copied < length) {
        // Bounded by both the buffer and the rest of the stream. For a 600-byte stream and a
        // 1000-byte buffer, want is 600, and the call returns 600 rather than an error.
        const uint32_t want = std::min(length - copied, mProgramStreamLength - mByteCount);
        mFile.read(reinterpret_cast<char*>(buffer + copied), std::streamsize(want));
        const uint32_t got = uint32_t(mFile.gcount());
        copied += got;
        mByteCount += got;
        if (got < want) {
            std::fprintf(stderr, "## DEBUG:  Unexpected EOF at %d bytes!\n", int(mByteCount));
            return -1;
        }
    }
    return int32_t(copied);
}

int32_t CVRDBitfile::GetFileByteStream(uint8_t* buffer, uint32_t length)
{
    if (!mOpen || (!buffer && length))
        return -1;
    mFile.clear();
    mFile.seekg(0, std::ios::beg);
    // Asks for exactly the given length, so a buffer longer than the file ends in -1 although the
    // bytes that exist were copied. GetFileStreamLength gives the fitting size.
    mFile.read(reinterpret_cast<char*>(buffer), std::streamsize(length));
    const uint32_t got = uint32_t(mFile.gcount());
    mByteCount += got;
    if (got < length) {
        mLastError = "Unexpected EOF at " + std::to_string(mByteCount) + "bytes";
        return -1;
    }
    return int32_t(got);
}

void CVRDBitfile::SetDesignName(const char* text)
{
    if (!text)
        return;
    // Cuts at the first other character: "T3G_p2p.ncd" yields "T3G_p2p".
    for (const char* p = text; IsDesignNameChar(*p); ++p)
        mDesignName += *p;
}

bool CVRDBitfile::FindSyncWord() const
{
    // The size test comes first because the subtraction below would otherwise point before the
    // buffer.
    return mHeader.size() >= sizeof(kSyncWord) &&
           std::memcmp(mHeader.data() + mHeader.size() - sizeof(kSyncWord), kSyncWord, sizeof(kSyncWord)) == 0;
}

void CVRDBitfile::ParseHeader(std::string& error, int32_t& streamAdjustment)
{
    error.clear();
    streamAdjustment = 0;
    const uint8_t* h = mHeader.data();
    const size_t n = mHeader.size();
    if (n < sizeof(kPreamble) || std::memcmp(h, kPreamble, sizeof(kPreamble)) != 0) {
        error = "ParseHeader failed, byte mismatch in first 13 bytes";
        return;
    }

    // Fields 'a' to 'd': key, 2-byte length, text.  The offset reported for a
    // wrong key runs behind the true one (13 for 'a', then La + 15, ...).
    const char keys[4] = {'a', 'b', 'c', 'd'};
    std::string texts[4];
    size_t offset = sizeof(kPreamble);
    size_t reported = offset;
    size_t lengths = 0;
    for (int i = 0; i < 4; ++i) {
        if (offset >= n) {
            error = PastEnd(offset, keys[i]);
            return;
        }
        if (h[offset] != uint8_t(keys[i])) {
            error = KeyMismatch(reported, keys[i], h[offset]);
            return;
        }
        // The key and both length bytes must lie in the buffer before the length is read.
        if (offset + 3 > n) {
            error = PastEnd(offset, keys[i]);
            return;
        }
        // High byte first: 0x01 0x02 gives 258.
        const size_t length = (size_t(h[offset + 1]) << 8) | h[offset + 2];
        if (offset + 3 + length > n) {
            error = PastEnd(offset, keys[i]);
            return;
        }
        texts[i] = FieldText(h + offset + 3, length);
        offset += 3 + length;
        lengths += length;
        // With La = 10 and Lb = 5, 'b' lies at 26 and is reported as 25, while 'c' lies at 34 and
        // is reported as 32.
        reported = lengths + 15 + 2 * size_t(i);
    }
    // Set only after all four fields parsed. A failure at 'e' below therefore leaves names, date
    // and time filled although Open answers false.
    SetDesignName(texts[0].c_str());
    mPartName = texts[1];
    mDate = texts[2];
    mTime = texts[3];

    if (offset >= n) {
        error = PastEnd(offset, 'e');
        return;
    }
    if (h[offset] != uint8_t('e')) {
        error = KeyMismatch(reported, 'e', h[offset]);
        return;
    }
    if (offset + 5 > n) {
        error = PastEnd(offset, 'e');
        return;
    }
    // Each byte is widened before shifting, since a promoted int could overflow at 24 bits. 00 01
    // 02 03 gives 66051.
    mProgramStreamLength = (uint32_t(h[offset + 1]) << 24) | (uint32_t(h[offset + 2]) << 16) |
                           (uint32_t(h[offset + 3]) << 8) | uint32_t(h[offset + 4]);

    // Where the programming stream starts depends on the part family.
    size_t start = reported;
    // Part names starting with '5' or "6v" take 48, other names starting with '6' take 16, and the
    // rest, an empty name included, take 4. The "6v" test must come before the plain '6' test. The
    // additions count from reported, which is 4 below offset here, so using offset instead would
    // move each start by 4.
    if (!mPartName.empty() && (mPartName[0] == '5' || (mPartName[0] == '6' && mPartName.size() > 1 && mPartName[1] == 'v')))
        start += 48;
    else if (!mPartName.empty() && mPartName[0] == '6')
        start += 16;
    else
        start += 4;
    streamAdjustment = int32_t(int64_t(n) - int64_t(start));
}

void CVRDBitfile::Init()
{
    // Puts the object into the closed state through Close, so the reset values are kept in one
    // place.
    mOpen = false;
    Close();
}
