// Names, select fields and widget membership of the crosspoints, and the
// eight lookup maps built once at program start (before any router exists)
// and read-only afterwards.
#ifndef VRDCROSSPOINTMAPS_H
#define VRDCROSSPOINTMAPS_H

#include "sdk/include/VRDCrosspoints.h"
#include "sdk/include/VRDWidgetID.h"

#include <map>
#include <set>
#include <string>

struct VRDCrosspointNameMaps {
    std::map<VRDInputCrosspointID, std::string> inputToName;            // 1
    std::map<std::string, VRDInputCrosspointID> nameToInput;            // 2: lower case, with aliases
    std::map<VRDCrosspointID, std::string> outputToName;                // 3
    std::map<std::string, VRDCrosspointID> nameToOutput;                // 4: lower case, with aliases
    std::map<VRDCrosspointID, VRDWidgetID> outputToWidget;              // 5
    std::multimap<VRDWidgetID, VRDCrosspointID> widgetToOutputs;        // 6
    std::map<VRDInputCrosspointID, VRDWidgetID> inputToWidget;          // 7
    std::multimap<VRDWidgetID, VRDInputCrosspointID> widgetToInputs;    // 8
};

typedef std::set<VRDInputCrosspointID> VRDInputCrosspointIDSet;

// True once all eight maps are filled.
extern bool CrosspointNameMapsReady;

// Fills the eight maps (in the order of VRDCrosspointNameMaps) and returns
// CrosspointNameMapsReady.  Runs during static initialisation.
bool BuildCrosspointNameMaps();
const VRDCrosspointNameMaps& GetCrosspointNameMaps();

// Display name when the flag is set, else the enumerator text; empty for
// values not in the table.
std::string InputCrosspointIDToString(VRDInputCrosspointID input, bool displayName);
std::string OutputCrosspointIDToString(VRDCrosspointID output, bool displayName);

// The input's select field; the all-zero field for -1, 41-44 and unknown values.
VRDSelectField GetInputCrosspointSelectField(VRDInputCrosspointID input);
// The input a field belongs to (value word 0 only); -1 when none, and for
// register 21.
VRDInputCrosspointID GetInputCrosspointForSelectField(const VRDSelectField& field);

// Short names of maps 1 and 3; empty when the map has none.
std::string GetInputCrosspointMapName(VRDInputCrosspointID input);
std::string GetOutputCrosspointMapName(VRDCrosspointID output);
// Map 5; VRD_WGT_NONE when the output belongs to no widget.
VRDWidgetID WidgetOfOutputCrosspoint(VRDCrosspointID output);
// Clears the set, adds the widget's inputs from map 8; true when any.
bool InputCrosspointsOfWidget(VRDWidgetID widget, VRDInputCrosspointIDSet& inputs);

std::string ToLowerCopy(const std::string& text);

#endif
