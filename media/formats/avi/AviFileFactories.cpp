// Factory of the AVI file parser for the parser registry.
#include "media/formats/avi/AviFileFactories.h"
#include "media/core/clip/RynParserRegistry.h"
#include "media/formats/avi/RynFileAvi.h"

namespace {
RynFile* MakeAvi() { return new RynFileAvi(); }
} // namespace

void InstallAviFileFactories()
{
    RynParserRegistry::InstallFactory("RynFileAvi", &MakeAvi);
}
