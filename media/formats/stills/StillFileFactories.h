// Hands the still-image parsers to the parser registry, which knows their
// type names but not their classes (they live in this layer).
#pragma once

// Installs the factories of the DPX, Cineon, Targa, BMP, TIFF and DNG
// parsers; call before the first clip opens.
void InstallStillFileFactories();
