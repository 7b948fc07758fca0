// Factory of the raw video file parser for the parser registry.
#include "media/formats/rawvideo/RawVideoFileFactories.h"
#include "media/core/clip/RynParserRegistry.h"
#include "media/formats/rawvideo/RynFileRawV.h"

namespace {
RynFile* MakeRawV() { return new RynFileRawV(); }
} // namespace

void InstallRawVideoFileFactories()
{
    RynParserRegistry::InstallFactory("RynFileRawV", &MakeRawV);
}
