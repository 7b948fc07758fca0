// File reference: key table and copies.
#include "media/core/data/RynDataFile.h"

RynDataFile::RynDataFile()
{
    Init();
}

RynDataFile::~RynDataFile() = default;

void RynDataFile::Init()
{
    SetName("RynDataFile");
    m_path.Clear();
    m_write = m_read = m_deleteOnClose = m_flag8 = m_unbuffered = false;
    m_created = m_modified = m_size = m_value9 = 0;
}

int RynDataFile::SetTypePath(int key, const RynPath* value)
{
    if (key != kPath || !value)
        return kRynNotSupported;
    if (value != &m_path)
        m_path = *value;
    return kRynOk;
}

int RynDataFile::QueryTypePath(int key, RynPath* value)
{
    if (key != kPath || !value)
        return kRynNotSupported;
    if (value != &m_path)
        *value = m_path;
    return kRynOk;
}

int RynDataFile::SetType64(int key, int64_t value)
{
    const bool on = value != 0;
    switch (key) {
    case kTimeStamp: return RynData::SetType64(key, value);
    case kWrite: m_write = on; return kRynOk;
    case kRead: m_read = on; return kRynOk;
    case kCreationTime: m_created = value; return kRynOk;
    case kModificationTime: m_modified = value; return kRynOk;
    case kSize: m_size = value; return kRynOk;
    case kDeleteOnClose: m_deleteOnClose = on; return kRynOk;
    case kFlag8: m_flag8 = on; return kRynOk;
    case kValue9: m_value9 = value; return kRynOk;
    case kUnbuffered: m_unbuffered = on; return kRynOk;
    default: return kRynNotSupported;
    }
}

int RynDataFile::QueryType64(int key, int64_t* value)
{
    if (!value)
        return kRynNotSupported;
    switch (key) {
    case kTimeStamp: return RynData::QueryType64(key, value);
    case kWrite: *value = m_write; return kRynOk;
    case kRead: *value = m_read; return kRynOk;
    case kCreationTime: *value = m_created; return kRynOk;
    case kModificationTime: *value = m_modified; return kRynOk;
    case kSize: *value = m_size; return kRynOk;
    case kDeleteOnClose: *value = m_deleteOnClose; return kRynOk;
    case kFlag8: *value = m_flag8; return kRynOk;
    case kValue9: *value = m_value9; return kRynOk;
    case kUnbuffered: *value = m_unbuffered; return kRynOk;
    default: return kRynNotSupported;
    }
}

int RynDataFile::CopyKey(RynData* source, RynData* target, int key)
{
    if (!source || !target)
        return kRynNotSupported;
    if (key == kTimeStamp)
        return RynData::CopyKey(source, target, kTimeStamp);
    if (key == kPath) {
        RynPath path = source->GetPath(kPath);
        return target->SetTypePath(kPath, &path);
    }
    if (key >= kWrite && key <= kUnbuffered)
        return target->SetType64(key, source->Get64(key));
    return kRynNotSupported;
}

int RynDataFile::CopyKeys(RynData* source, RynData* target)
{
    if (!source || !target)
        return kRynNotSupported;
    for (int key = 1; key <= 10; ++key)
        CopyKey(source, target, key);
    return target->SetType64(kTimeStamp, source->Get64(kTimeStamp));
}

int RynDataFile::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataFile*>(source);
    auto* to = dynamic_cast<RynDataFile*>(target);
    if (!from || !to)
        return kRynNotSupported;
    RynData::Copy(source, target);
    if (from != to) {
        to->m_path = from->m_path;
        to->m_write = from->m_write;
        to->m_read = from->m_read;
        to->m_created = from->m_created;
        to->m_modified = from->m_modified;
        to->m_size = from->m_size;
        to->m_deleteOnClose = from->m_deleteOnClose;
        to->m_flag8 = from->m_flag8;
        to->m_value9 = from->m_value9;
        to->m_unbuffered = from->m_unbuffered;
    }
    return kRynOk;
}
