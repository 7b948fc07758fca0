// Buffered (and, on request, direct) file I/O for parsers.
#include "media/core/file/RynIoFile.h"

#include "base/system/ZAVDebug.h"
#include "media/core/RynBuffer.h"
#include "media/core/RynDataBuffer.h"
#include "media/core/RynDataControl.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace {

// The path as the system wants it: UTF-32 for the file object, with the
// '\' of paths stored by other systems read as a folder separator.
std::wstring ToWide(const RynPath& path)
{
    std::wstring out;
    const char16_t* p = path.GetUtf16();
    for (; *p; ++p) {
        uint32_t c = *p;
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(p[1]) - 0xDC00);
            ++p;
        }
        out.push_back(c == '\\' ? L'/' : static_cast<wchar_t>(c));
    }
    return out;
}

std::string ToSystemPath(const RynPath& path)
{
    std::string s = path.GetUtf8();
    for (char& c : s) {
        if (c == '\\')
            c = '/';
    }
    return s;
}

// Once per file system (device) in a process: why its files are read
// through the system cache although direct reads were asked for.
void SayDirectReadsRefused(const std::string& path, const char* why)
{
    static std::mutex mutex;
    static std::set<dev_t> told;
    struct stat st {};
    const dev_t device = stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
    {
        std::lock_guard<std::mutex> hold(mutex);
        if (!told.insert(device).second)
            return;
    }
    ZAVDebug::Report(1, 2, "..\\media\\rynio", __LINE__, "Unbuffered reads: %s; reading through the system cache: %s",
                     why, path.c_str());
    std::fprintf(stderr, "Unbuffered reads: %s; reading through the system cache: %s\n", why, path.c_str());
}

} // namespace

RynIoFile::RynIoFile() : m_deletable(false)
{
    SetName("RynIoFile");
}

RynIoFile::~RynIoFile()
{
    RynIoFile::Close();
}

int RynIoFile::Query(RynData* data)
{
    if (!data || !data->IsName("RynDataFile"))
        return kRynNotSupported;
    return m_file.Query(data);
}

int RynIoFile::Set(RynData* data)
{
    if (!data)
        return kRynIoFailure;
    if (data->IsName("RynDataFile"))
        return m_file.Set(data);
    if (data->IsName("RynDataControl"))
        return RunCommand(data);
    return kRynIoFailure;
}

int RynIoFile::Open()
{
    Message("Open: %s\n", m_typeName);
    const RynPath path = m_file.GetPath(RynDataFile::kPath);
    if (path.IsEmpty() || path.GetLength() >= kMaxPath || m_io.IsOpen())
        return kRynIoFailure;
    const bool write = m_file.GetBool(RynDataFile::kWrite);
    const bool read = m_file.GetBool(RynDataFile::kRead);
    const bool unbuffered = m_file.GetBool(RynDataFile::kUnbuffered);
    const std::string systemPath = ToSystemPath(path);

    if (write) {
        // One level only: the folder the file goes in.
        const size_t slash = systemPath.rfind('/');
        if (slash != std::string::npos && slash > 0)
            mkdir(systemPath.substr(0, slash).c_str(), 0777);
    }

    uint32_t flags = 0;
    if (read && write)
        flags = ZAVFileIO::kReadWrite | ZAVFileIO::kCreateAlways;
    else if (read)
        flags = ZAVFileIO::kRead;
    else if (write)
        // Unbuffered writers read back the blocks they fill partly.
        flags = (unbuffered ? ZAVFileIO::kReadWrite : ZAVFileIO::kWrite) | ZAVFileIO::kCreateAlways;
    else
        return kRynIoFailure;

    const std::wstring wide = ToWide(path);
    ZAVStatus status = OpenFileObject(wide.c_str(), flags, unbuffered ? ZAVFileIO::kNoBuffering : 0u);
    bool fallback = false;
    if (unbuffered && ZAVSucceeded(status) && m_io.GetDirectAlignment() > RynBuffer::kAlignment) {
        // Our aligned buffers could not meet this device's alignment.
        m_io.Close();
        status = ZAV_STATUS_FAIL;
    }
    if (unbuffered && !ZAVSucceeded(status)) {
        // The file system refuses direct I/O (tmpfs does): run buffered.
        // A failure for any other reason fails again here.
        status = OpenFileObject(wide.c_str(), flags, 0);
        fallback = ZAVSucceeded(status);
    }
    if (!ZAVSucceeded(status))
        return kRynIoFailure;
    if (fallback)
        Message("Open: %s: unbuffered I/O refused, using buffered I/O: %s\n", m_typeName, systemPath.c_str());
    m_openPath = systemPath;
    m_deletable = true;

    if (read) {
        int64_t created = 0, modified = 0, size = 0;
        if (!ZAVSucceeded(m_io.FileInfo(&created, &modified, &size)))
            return kRynIoFailure;
        m_file.SetType64(RynDataFile::kCreationTime, created);
        m_file.SetType64(RynDataFile::kModificationTime, modified);
        m_file.SetType64(RynDataFile::kSize, size);
    }
    return kRynOk;
}

ZAVStatus RynIoFile::OpenFileObject(const wchar_t* path, uint32_t flags, uint32_t properties)
{
    return m_io.Open(path, flags, properties);
}

bool RynIoFile::OpenDirectReads()
{
    if (m_direct.IsOpen())
        return true;
    if (!m_io.IsOpen() || m_openPath.empty() || m_file.GetBool(RynDataFile::kWrite))
        return false;
    const char* why = nullptr;
    struct statfs fs {};
    if (statfs(m_openPath.c_str(), &fs) == 0 &&
        (fs.f_type == static_cast<decltype(fs.f_type)>(TMPFS_MAGIC) ||
         fs.f_type == static_cast<decltype(fs.f_type)>(RAMFS_MAGIC))) {
        why = "the file system keeps its files in memory";
    } else {
        const std::wstring wide = ToWide(m_file.GetPath(RynDataFile::kPath));
        if (!ZAVSucceeded(m_direct.Open(wide.c_str(), ZAVFileIO::kRead, ZAVFileIO::kNoBuffering))) {
            why = "the file system refuses them";
        } else if (m_direct.GetDirectAlignment() > RynBuffer::kAlignment) {
            // Frame memory could not meet this device's alignment.
            m_direct.Close();
            why = "the device needs a larger alignment than frame memory has";
        }
    }
    if (!why)
        return true;
    SayDirectReadsRefused(m_openPath, why);
    return false;
}

uint32_t RynIoFile::ReadDirect(int64_t position, void* buffer, uint32_t length)
{
    const uint32_t a = m_direct.GetDirectAlignment();
    if (a == 0 || position < 0 || !buffer || position % a != 0 || length % a != 0 ||
        reinterpret_cast<uintptr_t>(buffer) % a != 0)
        return 0;
    // In parts of 1 MiB all in flight at once: the disk serves a frame as
    // several requests far faster than as one (fio on the build disk: 266
    // MB/s one 5.5 MB read after another, 790 MB/s with 16 of 1 MiB).
    constexpr uint32_t kPartBytes = 1u << 20;
    return m_direct.ReadAt(position, buffer, length, kPartBytes);
}

int RynIoFile::Close()
{
    if (m_direct.IsOpen())
        m_direct.Close();
    if (m_io.IsOpen())
        m_io.Close();
    // Only a file this module opened is deleted, never one that merely
    // carries the same name later.
    if (m_deletable && m_file.GetBool(RynDataFile::kDeleteOnClose) && !m_openPath.empty())
        ZAVFileIO::Delete(m_openPath.c_str());
    m_deletable = false;
    m_openPath.clear();
    Message("Close: %s\n", m_typeName);
    return kRynOk;
}

int RynIoFile::Read(RynData* data)
{
    if (!data || !data->IsName("RynDataBuffer"))
        return kRynNotSupported;
    const int64_t address = data->Get64(RynDataBuffer::kData);
    const uint32_t length = static_cast<uint32_t>(data->Get64(RynDataBuffer::kSize));
    uint32_t done = 0;
    if (m_io.IsOpen() && address != 0)
        done = m_io.Read(reinterpret_cast<void*>(static_cast<intptr_t>(address)), length);
    data->SetType64(RynDataBuffer::kTransferred, done);
    return done == 0 ? kRynIoFailure : kRynOk;
}

int RynIoFile::Write(RynData* data)
{
    if (!data || !data->IsName("RynDataBuffer"))
        return kRynNotSupported;
    if (!m_io.IsOpen())
        return kRynIoFailure;
    const int64_t address = data->Get64(RynDataBuffer::kData);
    const uint32_t length = static_cast<uint32_t>(data->Get64(RynDataBuffer::kSize));
    uint32_t done = 0;
    if (address != 0)
        done = m_io.Write(reinterpret_cast<const void*>(static_cast<intptr_t>(address)), length);
    data->SetType64(RynDataBuffer::kTransferred, done);
    return done == 0 ? kRynIoFailure : kRynOk;
}

int RynIoFile::RunCommand(RynData* control)
{
    if (!m_io.IsOpen())
        return 5;
    const int64_t value = control->Get64(RynDataControl::kArgument);
    switch (control->Get64(RynDataControl::kCommand)) {
    case RynDataControl::kSeekFromStart:
        return ZAVSucceeded(m_io.Seek(value, 0)) ? 0 : 5;
    case RynDataControl::kSeekFromCurrent:
        return ZAVSucceeded(m_io.Seek(value, 1)) ? 0 : 5;
    case RynDataControl::kSeekFromEnd:
        return ZAVSucceeded(m_io.Seek(value, 2)) ? 0 : 5;
    case RynDataControl::kTell:
        control->SetType64(RynDataControl::kArgument, m_io.Tell());
        return 0;
    case RynDataControl::kSize:
        control->SetType64(RynDataControl::kArgument, m_file.Get64(RynDataFile::kSize));
        return 0;
    case RynDataControl::kSetLength:
        // A writer cuts what it no longer wants (the partial bytes of a frame
        // that did not fit), so that no reader finds them after its last atom.
        if (!m_file.GetBool(RynDataFile::kWrite) || value < 0 || m_openPath.empty())
            return 5;
        return truncate(m_openPath.c_str(), static_cast<off_t>(value)) == 0 ? 0 : 5;
    default:
        return 5;
    }
}

ZAVFileIO::AllocateResult RynIoFile::Allocate(int64_t offset, int64_t length)
{
    if (!m_file.GetBool(RynDataFile::kWrite))
        return ZAVFileIO::kNoSpace;
    return m_io.Allocate(offset, length);
}

bool RynIoFile::SyncData()
{
    return m_io.SyncData();
}
