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
        return 0;
    DynlibIpp* loader = new DynlibIpp;
    if (loader->Init(Is64Bit() ? DynlibIpp::kVariant64 : DynlibIpp::kVariant32)) {
        primitives = loader;
        return 0;
    }
    loader->Unload();
    delete loader;
    primitives = nullptr;
    return 12;
}

int RynImage::Close()
{
    DropPrimitives();
    Message("Close: %s\n", TypeName());
    return 0;
}

int RynImage::Query(RynData*)
{
    return 3;
}

int RynImage::Set(RynData*)
{
    return 3;
}

int RynImage::Read(RynData*)
{
    return 3;
}

int RynImage::Do(RynData*, RynData*)
{
    return 3;
}
