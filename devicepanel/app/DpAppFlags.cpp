// Storage of the process-wide modes; written once at start-up, then only read.
#include "devicepanel/app/DpAppFlags.h"

namespace {
bool gSimulation = false;
bool gMultiWindow = false;
} // namespace

bool DpSimulationMode() { return gSimulation; }
void SetDpSimulationMode(bool on) { gSimulation = on; }
bool DpMultiWindowMode() { return gMultiWindow; }
void SetDpMultiWindowMode(bool on) { gMultiWindow = on; }
