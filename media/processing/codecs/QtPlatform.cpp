// Handles shared by every QuickTime interface implementation.
#include "media/processing/codecs/QtPlatform.h"

// Keeps zero-filled byte blocks in a map, so a handle is a lookup key and not an address. Keys
// count up from 0x1000 and are not reused after disposal, which leaves 0 free to mean none.
QtPlatform::QtPlatform() : m_next(0x1000) {}

QtPlatform::~QtPlatform() = default;

QtHandle QtPlatform::NewHandle(int32_t size)
{
    if (size < 0)
        return 0;
    const QtHandle h = m_next++;
    m_handles[h].assign(size_t(size), 0);
    return h;
}

int32_t QtPlatform::GetHandleSize(QtHandle handle)
{
    auto it = m_handles.find(handle);
    return it == m_handles.end() ? 0 : int32_t(it->second.size());
}

// An empty block gives null, just as an unknown handle does.
uint8_t* QtPlatform::HandleBytes(QtHandle handle)
{
    auto it = m_handles.find(handle);
    return it == m_handles.end() || it->second.empty() ? nullptr : it->second.data();
}

// Resizing may move the bytes, so fetch HandleBytes again afterwards. Growth is zero-filled; a
// negative size is ignored.
void QtPlatform::SetHandleSize(QtHandle handle, int32_t size)
{
    auto it = m_handles.find(handle);
    if (it != m_handles.end() && size >= 0)
        it->second.resize(size_t(size), 0);
}

void QtPlatform::DisposeHandle(QtHandle handle)
{
    m_handles.erase(handle);
}
