// Hands the still-image parsers to the parser registry, which knows their
// type names but not their classes (they live in this layer).
#pragma once

// Installs the factory of "RynFileDpx"; call before the first clip opens.
void InstallStillFileFactories();
