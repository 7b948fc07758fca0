// Factories of the still-image parsers for the parser registry.
#include "media/formats/stills/StillFileFactories.h"
#include "media/core/clip/RynParserRegistry.h"
#include "media/formats/stills/RynFileDpx.h"

namespace {
RynFile* MakeDpx() { return new RynFileDpx(); }
} // namespace

void InstallStillFileFactories()
{
    RynParserRegistry::InstallFactory("RynFileDpx", &MakeDpx);
}
