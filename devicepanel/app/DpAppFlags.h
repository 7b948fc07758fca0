// The process-wide modes chosen on the command line: simulation (15 made-up
// devices, no hardware access) and one window per device. The OEM mode lives
// with the supported-device table (SetOemOption).
#pragma once

bool DpSimulationMode();
void SetDpSimulationMode(bool on);
bool DpMultiWindowMode();
void SetDpMultiWindowMode(bool on);
