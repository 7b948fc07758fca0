// Base of every framework module. A module is opened, handed data objects
// through Query, Set, Read, Write and Do, and closed. It keeps an indexed
// list of the modules it uses (link 0 is its message sink) under its own
// re-entrant lock; it never owns the modules it links.
#pragma once

#include "base/system/ZAVLock.h"
#include "media/core/LibPointer.h"
#include "media/core/RynBase.h"

#include <cstddef>
#include <cstdint>

class RynLib : public RynBase {
public:
    RynLib();
    RynLib(const RynLib&) = delete;
    RynLib& operator=(const RynLib&) = delete;
    ~RynLib() override;

    virtual int SetTwoAndOpen(RynData* a, RynData* b);
    virtual int SetAndOpen(RynData* data);
    virtual int Open();
    virtual int Close();
    virtual int Read(RynData* data);
    virtual int Write(RynData* data);
    virtual int Do(RynData* source, RynData* target);
    virtual int LibSet(RynData* data);
    virtual int LibQuery(RynData* data);
    virtual int LibRead(RynData* data);
    virtual int LibWrite(RynData* data);
    virtual int LibDo(RynData* source, RynData* target);
    virtual int AttachLib(RynLib* module, unsigned index);
    virtual int DetachLib(unsigned index);
    virtual RynLib* GetLib(unsigned index);
    virtual void Message(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual void LogPerformance(const char* label, int64_t microseconds, RynData* data);
    virtual void HexDump(const uint8_t* bytes, int64_t length);
    virtual RynLib* FindLib(const char* text);

protected:
    struct LinkList;

    // Sends text (not NUL-terminated) to link 0's Write, outside the lock.
    void SendToSink(const char* text, size_t length);

    LinkList* m_links;
    ZAVLock m_lock;
};
