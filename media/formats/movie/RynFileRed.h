// The R3D camera-file module shell: creatable by its type name and ready to
// load the image-primitives library a decoder would use, but it registers
// no extension, toolkit or code and refuses every file (reading answers 3,
// writing 5), so no file is ever routed to it.
#pragma once
#include "media/core/file/RynFile.h"

#include <cstdint>

class DynlibIpp;

class RynFileRed : public RynFile {
public:
    RynFileRed();
    ~RynFileRed() override;

    int Open() override;
    int Close() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;
    int OpenRead() override;
    int OpenWrite() override;

    // Whether the image-primitives library is loaded (tests).
    bool HasPrimitives() const;

private:
    struct State {
        void* buffer = nullptr;   // aligned, empty until a decoder needs it
        int32_t value = -1;
        DynlibIpp* primitives = nullptr;
    };
    State* m_state;
};
