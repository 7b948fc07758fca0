// Factories of the movie-file parsers for the parser registry.
#include "media/formats/movie/MovieFileFactories.h"
#include "media/core/clip/RynParserRegistry.h"
#include "media/formats/movie/RynFileMov.h"
#include "media/formats/movie/RynFileQt.h"
#include "media/formats/movie/RynFileRed.h"

namespace {
// Lets the parser registry create the three movie parsers by type name: InstallMovieFileFactories
// pairs each name with a function that makes a new object on every call and returns it as a plain
// RynFile pointer.
RynFile* MakeMov() { return new RynFileMov(); }
RynFile* MakeQt() { return new RynFileQt(); }
RynFile* MakeRed() { return new RynFileRed(); }
} // namespace

void InstallMovieFileFactories()
{
    RynParserRegistry::InstallFactory("RynFileMov", &MakeMov);
    RynParserRegistry::InstallFactory("RynFileQt", &MakeQt);
    RynParserRegistry::InstallFactory("RynFileRed", &MakeRed);
}
