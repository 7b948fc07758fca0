// The R3D module shell: prepares the image primitives on Open, then
// refuses the file.
#include "media/formats/movie/RynFileRed.h"

#include "base/system/ZAVMemory.h"
#include "media/processing/DynlibIpp.h"

RynFileRed::RynFileRed() : m_state(new State) { SetName("RynFileRed"); }

// The primitives pointer is copied out and m_state nulled before Close runs, so Close skips its
// own unload and the library is released exactly once, at the end. Unlike Close, this also
// releases primitives when the file is not open.
RynFileRed::~RynFileRed()
{
    DynlibIpp* primitives = m_state->primitives;
    if (m_state->buffer)
        ZAVMemory::FreeAligned(m_state->buffer);
    delete m_state;
    m_state = nullptr;
    Close();
    if (primitives) {
        primitives->Unload();
        delete primitives;
    }
}

bool RynFileRed::HasPrimitives() const { return m_state && m_state->primitives; }

int RynFileRed::Open()
{
    if (const int status = BeginOpen())
        return status;
    // A library that is already loaded is kept. If loading fails the pointer stays null and the
    // open still goes on, so HasPrimitives is what tells the two cases apart.
    if (!m_state->primitives) {
        auto* loader = new DynlibIpp;
        if (!loader->Init(Is64Bit() ? DynlibIpp::kVariant64 : DynlibIpp::kVariant32)) {
            loader->Unload();
            delete loader;
            loader = nullptr;
        }
        m_state->primitives = loader;
    }
    return OpenWriteAndRead(OpenBoth::kReadAnyway);
}

int RynFileRed::Close()
{
    // Returning here leaves loaded primitives in place for the next Open or the destructor.
    if (!m_open)
        return kRynNotOpen;
    if (m_state && m_state->primitives) {
        m_state->primitives->Unload();
        delete m_state->primitives;
        m_state->primitives = nullptr;
    }
    Message("Close: %s\n", m_typeName);
    m_open = 0;
    return kRynOk;
}

int RynFileRed::OpenRead() { return 3; }
int RynFileRed::OpenWrite() { return 5; }
int RynFileRed::Read(RynData*) { return kRynNotSupported; }
int RynFileRed::Write(RynData*) { return kRynNotSupported; }
