// The image-module base: binds the image-primitives library on Open for the
// modules that want it, and lets go of it on Close.
#include "media/processing/image/RynImage.h"

RynImage::RynImage() : primitives(nullptr), wantsPrimitives(false) {}

RynImage::~RynImage()
{
    DropPrimitives();
}

void RynImage::DropPrimitives()
{
    if (!primitives)
        return;
    primitives->Unload();
    delete primitives;
    primitives = nullptr;
}

int RynImage::Open()
{
    Message("Open: %s\n", TypeName());
    if (primitives || !wantsPrimitives)
        return kRynOk;
    DynlibIpp* loader = new DynlibIpp;
    if (loader->Init(Is64Bit() ? DynlibIpp::kVariant64 : DynlibIpp::kVariant32)) {
        primitives = loader;
        return kRynOk;
    }
    loader->Unload();
    delete loader;
    primitives = nullptr;
    return kRynLibraryFailure;
}

int RynImage::Close()
{
    DropPrimitives();
    Message("Close: %s\n", TypeName());
    return kRynOk;
}

int RynImage::Query(RynData*)
{
    return kRynNotSupported;
}

int RynImage::Set(RynData*)
{
    return kRynNotSupported;
}

int RynImage::Read(RynData*)
{
    return kRynNotSupported;
}

int RynImage::Do(RynData*, RynData*)
{
    return kRynNotSupported;
}
