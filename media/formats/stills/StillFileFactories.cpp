// Factories of the still-image parsers for the parser registry.
#include "media/formats/stills/StillFileFactories.h"
#include "media/core/clip/RynParserRegistry.h"
#include "media/formats/stills/RynFileBmp.h"
#include "media/formats/stills/RynFileCin.h"
#include "media/formats/stills/RynFileDng.h"
#include "media/formats/stills/RynFileDpx.h"
#include "media/formats/stills/RynFileLibTiff.h"
#include "media/formats/stills/RynFileTga.h"

namespace {
// Each instantiation is a plain function whose address can stand in the table, since a constructor
// has no address to take.
template <class T>
RynFile* Make()
{
    // The object comes from new as a raw pointer, so whoever calls the factory takes it over.
    return new T();
}

struct Factory {
    const char* name;
    RynParserFactory make;
};
// The strings are the registry's lookup keys, so each must stay equal to the type name it knows.
const Factory kFactories[] = {
    {"RynFileDpx", &Make<RynFileDpx>}, {"RynFileCin", &Make<RynFileCin>},         {"RynFileTga", &Make<RynFileTga>},
    {"RynFileBmp", &Make<RynFileBmp>}, {"RynFileLibTiff", &Make<RynFileLibTiff>}, {"RynFileDng", &Make<RynFileDng>},
};
} // namespace

void InstallStillFileFactories()
{
    for (const Factory& f : kFactories)
        RynParserRegistry::InstallFactory(f.name, f.make);
}
