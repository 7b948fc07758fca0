// One file and how to open it: path, read and write intent, unbuffered I/O,
// delete-on-close, and the file's times and size once opened. Flags read
// back as 0 or 1.
#pragma once

#include "media/core/RynData.h"

class RynDataFile : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,
        kPath = 1,               // SetTypePath/QueryTypePath
        kWrite = 2,              // open for writing
        kRead = 3,               // open for reading
        kCreationTime = 4,       // s since 1970
        kModificationTime = 5,   // s since 1970
        kSize = 6,               // bytes
        kDeleteOnClose = 7,
        kFlag8 = 8,
        kValue9 = 9,
        kUnbuffered = 10,        // unbuffered I/O
    };

    RynDataFile();
    RynDataFile(const RynDataFile&) = default;
    RynDataFile& operator=(const RynDataFile&) = default;
    ~RynDataFile() override;

    int SetTypePath(int key, const RynPath* value) override;
    int SetType64(int key, int64_t value) override;
    int QueryTypePath(int key, RynPath* value) override;
    int QueryType64(int key, int64_t* value) override;
    int CopyKey(RynData* source, RynData* target, int key) override;
    int CopyKeys(RynData* source, RynData* target) override;
    int Copy(RynData* source, RynData* target) override;

    // Type name and every field back to its default.
    virtual void Init();

private:
    RynPath m_path;
    bool m_write = false;
    bool m_read = false;
    int64_t m_created = 0;
    int64_t m_modified = 0;
    int64_t m_size = 0;
    bool m_deleteOnClose = false;
    bool m_flag8 = false;
    int64_t m_value9 = 0;
    bool m_unbuffered = false;
};
