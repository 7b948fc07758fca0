// Base of the image modules (format conversion, converter module, scaler,
// pattern generator, image ancillary). It adds one thing to the module
// model: an optional binding to the image-primitives library, made when a
// module that wants it opens and dropped when it closes. The modules keep
// their own code for every operation and call a primitive only when its
// entry point is present.
#pragma once

#include "media/core/RynLib.h"
#include "media/processing/DynlibIpp.h"

class RynImage : public RynLib {
public:
    RynImage();
    // Unloads a loader that a module still holds (a module destroyed while
    // open must not keep the library mapped).
    ~RynImage() override;

    // Logs "Open: <type>"; loads the primitives when wanted: 0, or 12 when
    // the library cannot be loaded.
    int Open() override;
    // Drops the primitives and logs "Close: <type>"; always 0.
    int Close() override;
    int Query(RynData* data) override;
    int Set(RynData* data) override;
    int Read(RynData* data) override;
    int Do(RynData* source, RynData* target) override;

    // The loaded primitives, or null.
    DynlibIpp* primitives;
    // Set by the constructors of the modules that use the primitives.
    bool wantsPrimitives;

protected:
    // Unloads and deletes the loader when one is held.
    void DropPrimitives();
};
