// The serial side of the deck-protocol modules. The deck-control library
// opens no serial port for these modules: it is handed the module as its
// context and the five callbacks below, and moves every RS-422 byte through
// them to the module at link 1 (the serial I/O module) with Read and Write.
// The module's Open and Close, which bind the library channel, belong to the
// device layer that builds on this class.
#pragma once

#include "media/core/RynLib.h"

#include <atomic>
#include <cstdint>

class RynProtocolMorvane : public RynLib {
public:
    RynProtocolMorvane();
    ~RynProtocolMorvane() override;

    // The callbacks, in the order the library takes them; context is the module.
    static int32_t SerialAttach(void* context);
    static int32_t SerialDetach(void* context);
    static int32_t SerialPurgeCallback(void* context, int32_t receive, int32_t transmit);
    static int32_t SerialReadCallback(void* context, void* destination, uint32_t count, uint32_t* countRead);
    static int32_t SerialWriteCallback(void* context, const void* source, uint32_t count, uint32_t* countWritten);

    // Reads and discards pending input (at most three reads of 3 bytes); 0.
    virtual int32_t SerialPurge();
    // 1 with the count moved, 0 (and a count of 0) on failure or without a link.
    virtual int32_t SerialRead(void* destination, uint32_t count, uint32_t* countRead);
    virtual int32_t SerialWrite(const void* source, uint32_t count, uint32_t* countWritten);

    // The serial link: the module at link 1, not owned; Close clears it
    // while a library thread may still be in an exchange.
    void SetSerialLink(RynLib* link) { m_serialLink.store(link); }
    RynLib* GetSerialLink() const { return m_serialLink.load(); }

private:
    std::atomic<RynLib*> m_serialLink{nullptr};
};
