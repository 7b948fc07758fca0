// Hands the movie-file parsers to the parser registry, which knows their
// type names but not their classes (they live in this layer).
#pragma once

// Installs the factories of "RynFileMov", "RynFileQt" and "RynFileRed";
// call before the first clip opens. Safe to call more than once.
void InstallMovieFileFactories();
