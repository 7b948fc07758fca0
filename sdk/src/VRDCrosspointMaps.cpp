// The crosspoint tables (one row per crosspoint) and the name maps derived
// from them.
#include "sdk/src/VRDCrosspointMaps.h"

#include <cctype>
#include <new>

namespace {

// One input of the crosspoint with its texts, the register bits of its selector and its widget.
// FillMaps derives the input maps from these rows, while the ID-to-text and select-field functions
// read the rows directly, so their answers do not depend on the maps having been built.
struct InputCrosspointRow {
    VRDInputCrosspointID id;
    // The enumerator's own spelling, which InputCrosspointIDToString returns when no display name
    // is asked for. It has to be kept equal to the id by hand when a row is added.
    const char* enumText;
    // Text for people, spaced for reading. It is not a lookup key: "CSC 1 Vid" is found in no name
    // map, while the map name "CSC1" of the same row is.
    const char* displayName;
    // Becomes a key of nameToInput once lower-cased, so it has to be unique in this table without
    // regard to case. A second row with the same name would replace the first in that map, though
    // both IDs would still have the name in inputToName.
    const char* mapName;  // empty: not in map 1
    // Register number, mask, shift and value, in that order: {138, 0xff00, 8, 0} is the second
    // byte of register 138. The value is 0 in every row, which the reverse lookup relies on, and
    // register number 0 marks an input without a select field.
    VRDSelectField field;
    // A row names one widget, but several rows can name the same one: the four inputs of Mixer 1
    // all carry widget 38.
    VRDWidgetID widget;   // VRD_WGT_NONE: not in map 7
};

// A register can hold four one-byte selectors. Register 137, for example, has FB 1 in bits 0-7,
// FrameSync1 in 8-15, FrameSync2 in 16-23 and DL Out 1 in 24-31, each on its own row. The shift of
// a row is the position of the lowest bit of its mask, which also holds for the single-bit row of
// register 142 (0x20000000, shift 29). Searches run from the top and stop at the first match, so
// row order counts wherever two rows could both match.
const InputCrosspointRow kInputCrosspoints[] = {
    {VRD_INPUT_CROSSPOINT_INVALID, "VRD_INPUT_CROSSPOINT_INVALID", "???", "", {0, 0, 0, 0}, VRDWidgetID(98)},
    {VRD_XptFrameBuffer1Input, "VRD_XptFrameBuffer1Input", "FB 1", "FB1", {137, 0xff, 0, 0}, VRDWidgetID(0)},
    {VRD_XptFrameBuffer1BInput, "VRD_XptFrameBuffer1BInput", "FB 1 B", "FB1B", {508, 0xff, 0, 0}, VRDWidgetID(0)},
    {VRD_XptFrameBuffer2Input, "VRD_XptFrameBuffer2Input", "FB 2", "FB2", {140, 0xff, 0, 0}, VRDWidgetID(1)},
    {VRD_XptFrameBuffer2BInput, "VRD_XptFrameBuffer2BInput", "FB 2 B", "FB2B", {508, 0xff00, 8, 0}, VRDWidgetID(1)},
    {VRD_XptFrameBuffer3Input, "VRD_XptFrameBuffer3Input", "FB 3", "FB3", {263, 0xff, 0, 0}, VRDWidgetID(2)},
    {VRD_XptFrameBuffer3BInput, "VRD_XptFrameBuffer3BInput", "FB 3 B", "FB3B", {508, 0xff0000, 16, 0}, VRDWidgetID(2)},
    {VRD_XptFrameBuffer4Input, "VRD_XptFrameBuffer4Input", "FB 4", "FB4", {263, 0xff0000, 16, 0}, VRDWidgetID(3)},
    {VRD_XptFrameBuffer4BInput, "VRD_XptFrameBuffer4BInput", "FB 4 B", "FB4B", {508, 0xff000000, 24, 0}, VRDWidgetID(3)},
    {VRD_XptFrameBuffer5Input, "VRD_XptFrameBuffer5Input", "FB 5", "FB5", {400, 0xff, 0, 0}, VRDWidgetID(88)},
    {VRD_XptFrameBuffer5BInput, "VRD_XptFrameBuffer5BInput", "FB 5 B", "FB5B", {509, 0xff, 0, 0}, VRDWidgetID(88)},
    {VRD_XptFrameBuffer6Input, "VRD_XptFrameBuffer6Input", "FB 6", "FB6", {400, 0xff00, 8, 0}, VRDWidgetID(89)},
    {VRD_XptFrameBuffer6BInput, "VRD_XptFrameBuffer6BInput", "FB 6 B", "FB6B", {509, 0xff00, 8, 0}, VRDWidgetID(89)},
    {VRD_XptFrameBuffer7Input, "VRD_XptFrameBuffer7Input", "FB 7", "FB7", {400, 0xff0000, 16, 0}, VRDWidgetID(90)},
    {VRD_XptFrameBuffer7BInput, "VRD_XptFrameBuffer7BInput", "FB 7 B", "FB7B", {509, 0xff0000, 16, 0}, VRDWidgetID(90)},
    {VRD_XptFrameBuffer8Input, "VRD_XptFrameBuffer8Input", "FB 8", "FB8", {400, 0xff000000, 24, 0}, VRDWidgetID(91)},
    {VRD_XptFrameBuffer8BInput, "VRD_XptFrameBuffer8BInput", "FB 8 B", "FB8B", {509, 0xff000000, 24, 0}, VRDWidgetID(91)},
    {VRD_XptCSC1VidInput, "VRD_XptCSC1VidInput", "CSC 1 Vid", "CSC1", {136, 0xff00, 8, 0}, VRDWidgetID(4)},
    {VRD_XptCSC1KeyInput, "VRD_XptCSC1KeyInput", "CSC 1 Key", "CSC1Key", {138, 0xff000000, 24, 0}, VRDWidgetID(4)},
    {VRD_XptCSC2VidInput, "VRD_XptCSC2VidInput", "CSC 2 Vid", "CSC2", {140, 0xff0000, 16, 0}, VRDWidgetID(5)},
    {VRD_XptCSC2KeyInput, "VRD_XptCSC2KeyInput", "CSC 2 Key", "CSC2Key", {140, 0xff000000, 24, 0}, VRDWidgetID(5)},
    {VRD_XptCSC3VidInput, "VRD_XptCSC3VidInput", "CSC 3 Vid", "CSC3", {301, 0xff, 0, 0}, VRDWidgetID(56)},
    {VRD_XptCSC3KeyInput, "VRD_XptCSC3KeyInput", "CSC 3 Key", "CSC3Key", {301, 0xff00, 8, 0}, VRDWidgetID(56)},
    {VRD_XptCSC4VidInput, "VRD_XptCSC4VidInput", "CSC 4 Vid", "CSC4", {301, 0xff0000, 16, 0}, VRDWidgetID(57)},
    {VRD_XptCSC4KeyInput, "VRD_XptCSC4KeyInput", "CSC 4 Key", "CSC4Key", {301, 0xff000000, 24, 0}, VRDWidgetID(57)},
    {VRD_XptCSC5VidInput, "VRD_XptCSC5VidInput", "CSC 5 Vid", "CSC5", {352, 0xff, 0, 0}, VRDWidgetID(61)},
    {VRD_XptCSC5KeyInput, "VRD_XptCSC5KeyInput", "CSC 5 Key", "CSC5Key", {352, 0xff00, 8, 0}, VRDWidgetID(61)},
    {VRD_XptCSC6VidInput, "VRD_XptCSC6VidInput", "CSC 6 Vid", "CSC6", {402, 0xff0000, 16, 0}, VRDWidgetID(80)},
    {VRD_XptCSC6KeyInput, "VRD_XptCSC6KeyInput", "CSC 6 Key", "CSC6Key", {402, 0xff000000, 24, 0}, VRDWidgetID(80)},
    {VRD_XptCSC7VidInput, "VRD_XptCSC7VidInput", "CSC 7 Vid", "CSC7", {403, 0xff, 0, 0}, VRDWidgetID(81)},
    {VRD_XptCSC7KeyInput, "VRD_XptCSC7KeyInput", "CSC 7 Key", "CSC7Key", {403, 0xff00, 8, 0}, VRDWidgetID(81)},
    {VRD_XptCSC8VidInput, "VRD_XptCSC8VidInput", "CSC 8 Vid", "CSC8", {403, 0xff0000, 16, 0}, VRDWidgetID(82)},
    {VRD_XptCSC8KeyInput, "VRD_XptCSC8KeyInput", "CSC 8 Key", "CSC8Key", {403, 0xff000000, 24, 0}, VRDWidgetID(82)},
    {VRD_XptLUT1Input, "VRD_XptLUT1Input", "LUT 1", "LUT1", {136, 0xff, 0, 0}, VRDWidgetID(6)},
    {VRD_XptLUT2Input, "VRD_XptLUT2Input", "LUT 2", "LUT2", {140, 0xff00, 8, 0}, VRDWidgetID(7)},
    {VRD_XptLUT3Input, "VRD_XptLUT3Input", "LUT 3", "LUT3", {193, 0xff, 0, 0}, VRDWidgetID(50)},
    {VRD_XptLUT4Input, "VRD_XptLUT4Input", "LUT 4", "LUT4", {193, 0xff00, 8, 0}, VRDWidgetID(51)},
    {VRD_XptLUT5Input, "VRD_XptLUT5Input", "LUT 5", "LUT5", {193, 0xff0000, 16, 0}, VRDWidgetID(62)},
    {VRD_XptLUT6Input, "VRD_XptLUT6Input", "LUT 6", "LUT6", {404, 0xff, 0, 0}, VRDWidgetID(83)},
    {VRD_XptLUT7Input, "VRD_XptLUT7Input", "LUT 7", "LUT7", {404, 0xff00, 8, 0}, VRDWidgetID(84)},
    {VRD_XptLUT8Input, "VRD_XptLUT8Input", "LUT 8", "LUT8", {404, 0xff0000, 16, 0}, VRDWidgetID(85)},
    {VRD_XptSDIOut1Standard, "VRD_XptSDIOut1Standard", "SDI Out 1 Standard", "", {0, 0, 0, 0}, VRDWidgetID(98)},
    {VRD_XptSDIOut2Standard, "VRD_XptSDIOut2Standard", "SDI Out 2 Standard", "", {0, 0, 0, 0}, VRDWidgetID(98)},
    {VRD_XptSDIOut3Standard, "VRD_XptSDIOut3Standard", "SDI Out 3 Standard", "", {0, 0, 0, 0}, VRDWidgetID(98)},
    {VRD_XptSDIOut4Standard, "VRD_XptSDIOut4Standard", "SDI Out 4 Standard", "", {0, 0, 0, 0}, VRDWidgetID(98)},
    {VRD_XptSDIOut1Input, "VRD_XptSDIOut1Input", "SDI Out 1", "SDIOut1", {138, 0xff00, 8, 0}, VRDWidgetID(16)},
    {VRD_XptSDIOut1InputDS2, "VRD_XptSDIOut1InputDS2", "SDI Out 1 DS2", "SDIOut1DS", {251, 0xff, 0, 0}, VRDWidgetID(20)},
    {VRD_XptSDIOut2Input, "VRD_XptSDIOut2Input", "SDI Out 2", "SDIOut2", {138, 0xff0000, 16, 0}, VRDWidgetID(17)},
    {VRD_XptSDIOut2InputDS2, "VRD_XptSDIOut2InputDS2", "SDI Out 2 DS2", "SDIOut2DS", {251, 0xff00, 8, 0}, VRDWidgetID(21)},
    {VRD_XptSDIOut3Input, "VRD_XptSDIOut3Input", "SDI Out 3", "SDIOut3", {164, 0xff, 0, 0}, VRDWidgetID(18)},
    {VRD_XptSDIOut3InputDS2, "VRD_XptSDIOut3InputDS2", "SDI Out 3 DS2", "SDIOut3DS", {264, 0xff00, 8, 0}, VRDWidgetID(22)},
    {VRD_XptSDIOut4Input, "VRD_XptSDIOut4Input", "SDI Out 4", "SDIOut4", {164, 0xff00, 8, 0}, VRDWidgetID(19)},
    {VRD_XptSDIOut4InputDS2, "VRD_XptSDIOut4InputDS2", "SDI Out 4 DS2", "SDIOut4DS", {264, 0xff000000, 24, 0}, VRDWidgetID(23)},
    {VRD_XptSDIOut5Input, "VRD_XptSDIOut5Input", "SDI Out 5", "SDIOut5", {164, 0xff0000, 16, 0}, VRDWidgetID(69)},
    {VRD_XptSDIOut5InputDS2, "VRD_XptSDIOut5InputDS2", "SDI Out 5 DS2", "SDIOut5DS", {264, 0xff0000, 16, 0}, VRDWidgetID(69)},
    {VRD_XptSDIOut6Input, "VRD_XptSDIOut6Input", "SDI Out 6", "SDIOut6", {401, 0xff, 0, 0}, VRDWidgetID(70)},
    {VRD_XptSDIOut6InputDS2, "VRD_XptSDIOut6InputDS2", "SDI Out 6 DS2", "SDIOut6DS", {401, 0xff00, 8, 0}, VRDWidgetID(70)},
    {VRD_XptSDIOut7Input, "VRD_XptSDIOut7Input", "SDI Out 7", "SDIOut7", {401, 0xff0000, 16, 0}, VRDWidgetID(71)},
    {VRD_XptSDIOut7InputDS2, "VRD_XptSDIOut7InputDS2", "SDI Out 7 DS2", "SDIOut7DS", {401, 0xff000000, 24, 0}, VRDWidgetID(71)},
    {VRD_XptSDIOut8Input, "VRD_XptSDIOut8Input", "SDI Out 8", "SDIOut8", {402, 0xff, 0, 0}, VRDWidgetID(72)},
    {VRD_XptSDIOut8InputDS2, "VRD_XptSDIOut8InputDS2", "SDI Out 8 DS2", "SDIOut8DS", {402, 0xff00, 8, 0}, VRDWidgetID(72)},
    {VRD_XptDualLinkIn1Input, "VRD_XptDualLinkIn1Input", "DL In 1", "DLIn1", {191, 0xff, 0, 0}, VRDWidgetID(25)},
    {VRD_XptDualLinkIn1DSInput, "VRD_XptDualLinkIn1DSInput", "DL In 1 DS", "DLIn1DS", {191, 0xff00, 8, 0}, VRDWidgetID(25)},
    {VRD_XptDualLinkIn2Input, "VRD_XptDualLinkIn2Input", "DL In 2", "DLIn2", {191, 0xff0000, 16, 0}, VRDWidgetID(26)},
    {VRD_XptDualLinkIn2DSInput, "VRD_XptDualLinkIn2DSInput", "DL In 2 DS", "DLIn2DS", {191, 0xff000000, 24, 0}, VRDWidgetID(26)},
    {VRD_XptDualLinkIn3Input, "VRD_XptDualLinkIn3Input", "DL In 3", "DLIn3", {302, 0xff, 0, 0}, VRDWidgetID(52)},
    {VRD_XptDualLinkIn3DSInput, "VRD_XptDualLinkIn3DSInput", "DL In 3 DS", "DLIn3DS", {302, 0xff00, 8, 0}, VRDWidgetID(52)},
    {VRD_XptDualLinkIn4Input, "VRD_XptDualLinkIn4Input", "DL In 4", "DLIn4", {302, 0xff0000, 16, 0}, VRDWidgetID(53)},
    {VRD_XptDualLinkIn4DSInput, "VRD_XptDualLinkIn4DSInput", "DL In 4 DS", "DLIn4DS", {302, 0xff000000, 24, 0}, VRDWidgetID(53)},
    {VRD_XptDualLinkIn5Input, "VRD_XptDualLinkIn5Input", "DL In 5", "DLIn5", {405, 0xff, 0, 0}, VRDWidgetID(73)},
    {VRD_XptDualLinkIn5DSInput, "VRD_XptDualLinkIn5DSInput", "DL In 5 DS", "DLIn5DS", {405, 0xff00, 8, 0}, VRDWidgetID(73)},
    {VRD_XptDualLinkIn6Input, "VRD_XptDualLinkIn6Input", "DL In 6", "DLIn6", {405, 0xff0000, 16, 0}, VRDWidgetID(74)},
    {VRD_XptDualLinkIn6DSInput, "VRD_XptDualLinkIn6DSInput", "DL In 6 DS", "DLIn6DS", {405, 0xff000000, 24, 0}, VRDWidgetID(74)},
    {VRD_XptDualLinkIn7Input, "VRD_XptDualLinkIn7Input", "DL In 7", "DLIn7", {406, 0xff, 0, 0}, VRDWidgetID(75)},
    {VRD_XptDualLinkIn7DSInput, "VRD_XptDualLinkIn7DSInput", "DL In 7 DS", "DLIn7DS", {406, 0xff00, 8, 0}, VRDWidgetID(75)},
    {VRD_XptDualLinkIn8Input, "VRD_XptDualLinkIn8Input", "DL In 8", "DLIn8", {406, 0xff0000, 16, 0}, VRDWidgetID(76)},
    {VRD_XptDualLinkIn8DSInput, "VRD_XptDualLinkIn8DSInput", "DL In 8 DS", "DLIn8DS", {406, 0xff000000, 24, 0}, VRDWidgetID(76)},
    {VRD_XptDualLinkOut1Input, "VRD_XptDualLinkOut1Input", "DL Out 1", "DLOut1", {137, 0xff000000, 24, 0}, VRDWidgetID(29)},
    {VRD_XptDualLinkOut2Input, "VRD_XptDualLinkOut2Input", "DL Out 2", "DLOut2", {163, 0xff0000, 16, 0}, VRDWidgetID(30)},
    {VRD_XptDualLinkOut3Input, "VRD_XptDualLinkOut3Input", "DL Out 3", "DLOut3", {303, 0xff, 0, 0}, VRDWidgetID(54)},
    {VRD_XptDualLinkOut4Input, "VRD_XptDualLinkOut4Input", "DL Out 4", "DLOut4", {303, 0xff00, 8, 0}, VRDWidgetID(55)},
    {VRD_XptDualLinkOut5Input, "VRD_XptDualLinkOut5Input", "DL Out 5", "DLOut5", {303, 0xff0000, 16, 0}, VRDWidgetID(63)},
    {VRD_XptDualLinkOut6Input, "VRD_XptDualLinkOut6Input", "DL Out 6", "DLOut6", {407, 0xff, 0, 0}, VRDWidgetID(77)},
    {VRD_XptDualLinkOut7Input, "VRD_XptDualLinkOut7Input", "DL Out 7", "DLOut7", {407, 0xff00, 8, 0}, VRDWidgetID(78)},
    {VRD_XptDualLinkOut8Input, "VRD_XptDualLinkOut8Input", "DL Out 8", "DLOut8", {407, 0xff0000, 16, 0}, VRDWidgetID(79)},
    {VRD_XptMixer1BGKeyInput, "VRD_XptMixer1BGKeyInput", "Mixer 1 BG Key", "Mixer1BGKey", {139, 0xff000000, 24, 0}, VRDWidgetID(38)},
    {VRD_XptMixer1BGVidInput, "VRD_XptMixer1BGVidInput", "Mixer 1 BG Vid", "Mixer1BG", {139, 0xff0000, 16, 0}, VRDWidgetID(38)},
    {VRD_XptMixer1FGKeyInput, "VRD_XptMixer1FGKeyInput", "Mixer 1 FG Key", "Mixer1FGKey", {139, 0xff00, 8, 0}, VRDWidgetID(38)},
    {VRD_XptMixer1FGVidInput, "VRD_XptMixer1FGVidInput", "Mixer 1 FG Vid", "Mixer1FG", {139, 0xff, 0, 0}, VRDWidgetID(38)},
    {VRD_XptMixer2BGKeyInput, "VRD_XptMixer2BGKeyInput", "Mixer 2 BG Key", "Mixer2BGKey", {250, 0xff000000, 24, 0}, VRDWidgetID(48)},
    {VRD_XptMixer2BGVidInput, "VRD_XptMixer2BGVidInput", "Mixer 2 BG Vid", "Mixer2BG", {250, 0xff0000, 16, 0}, VRDWidgetID(48)},
    {VRD_XptMixer2FGKeyInput, "VRD_XptMixer2FGKeyInput", "Mixer 2 FG Key", "Mixer2FGKey", {250, 0xff00, 8, 0}, VRDWidgetID(48)},
    {VRD_XptMixer2FGVidInput, "VRD_XptMixer2FGVidInput", "Mixer 2 FG Vid", "Mixer2FG", {250, 0xff, 0, 0}, VRDWidgetID(48)},
    {VRD_XptMixer3BGKeyInput, "VRD_XptMixer3BGKeyInput", "Mixer 3 BG Key", "Mixer3BGKey", {408, 0xff000000, 24, 0}, VRDWidgetID(86)},
    {VRD_XptMixer3BGVidInput, "VRD_XptMixer3BGVidInput", "Mixer 3 BG Vid", "Mixer3BG", {408, 0xff0000, 16, 0}, VRDWidgetID(86)},
    {VRD_XptMixer3FGKeyInput, "VRD_XptMixer3FGKeyInput", "Mixer 3 FG Key", "Mixer3FGKey", {408, 0xff00, 8, 0}, VRDWidgetID(86)},
    {VRD_XptMixer3FGVidInput, "VRD_XptMixer3FGVidInput", "Mixer 3 FG Vid", "Mixer3FG", {408, 0xff, 0, 0}, VRDWidgetID(86)},
    {VRD_XptMixer4BGKeyInput, "VRD_XptMixer4BGKeyInput", "Mixer 4 BG Key", "Mixer4BGKey", {409, 0xff000000, 24, 0}, VRDWidgetID(87)},
    {VRD_XptMixer4BGVidInput, "VRD_XptMixer4BGVidInput", "Mixer 4 BG Vid", "Mixer4BG", {409, 0xff0000, 16, 0}, VRDWidgetID(87)},
    {VRD_XptMixer4FGKeyInput, "VRD_XptMixer4FGKeyInput", "Mixer 4 FG Key", "Mixer4FGKey", {409, 0xff00, 8, 0}, VRDWidgetID(87)},
    {VRD_XptMixer4FGVidInput, "VRD_XptMixer4FGVidInput", "Mixer 4 FG Vid", "Mixer4FG", {409, 0xff, 0, 0}, VRDWidgetID(87)},
    {VRD_XptHDMIOutInput, "VRD_XptHDMIOutInput", "HDMI Out", "HDMIOut", {141, 0xff0000, 16, 0}, VRDWidgetID(35)},
    {VRD_XptHDMIOutQ1Input, "VRD_XptHDMIOutQ1Input", "HDMI Out Q1", "HDMIOutQ1", {141, 0xff0000, 16, 0}, VRDWidgetID(93)},
    {VRD_XptHDMIOutQ2Input, "VRD_XptHDMIOutQ2Input", "HDMI Out Q2", "HDMIOutQ2", {357, 0xff00, 8, 0}, VRDWidgetID(93)},
    {VRD_XptHDMIOutQ3Input, "VRD_XptHDMIOutQ3Input", "HDMI Out Q3", "HDMIOutQ3", {357, 0xff0000, 16, 0}, VRDWidgetID(93)},
    {VRD_XptHDMIOutQ4Input, "VRD_XptHDMIOutQ4Input", "HDMI Out Q4", "HDMIOutQ4", {357, 0xff000000, 24, 0}, VRDWidgetID(93)},
    {VRD_Xpt4KDCQ1Input, "VRD_Xpt4KDCQ1Input", "4K DownConv Q1", "4KDCQ1", {356, 0xff, 0, 0}, VRDWidgetID(64)},
    {VRD_Xpt4KDCQ2Input, "VRD_Xpt4KDCQ2Input", "4K DownConv Q2", "4KDCQ2", {356, 0xff00, 8, 0}, VRDWidgetID(64)},
    {VRD_Xpt4KDCQ3Input, "VRD_Xpt4KDCQ3Input", "4K DownConv Q3", "4KDCQ3", {356, 0xff0000, 16, 0}, VRDWidgetID(64)},
    {VRD_Xpt4KDCQ4Input, "VRD_Xpt4KDCQ4Input", "4K DownConv Q4", "4KDCQ4", {356, 0xff000000, 24, 0}, VRDWidgetID(64)},
    {VRD_Xpt425Mux1AInput, "VRD_Xpt425Mux1AInput", "425Mux 1A", "425Mux1a", {506, 0xff, 0, 0}, VRDWidgetID(94)},
    {VRD_Xpt425Mux1BInput, "VRD_Xpt425Mux1BInput", "425Mux 1B", "425Mux1b", {506, 0xff00, 8, 0}, VRDWidgetID(94)},
    {VRD_Xpt425Mux2AInput, "VRD_Xpt425Mux2AInput", "425Mux 2A", "425Mux2a", {506, 0xff0000, 16, 0}, VRDWidgetID(95)},
    {VRD_Xpt425Mux2BInput, "VRD_Xpt425Mux2BInput", "425Mux 2B", "425Mux2b", {506, 0xff000000, 24, 0}, VRDWidgetID(95)},
    {VRD_Xpt425Mux3AInput, "VRD_Xpt425Mux3AInput", "425Mux 3A", "425Mux3a", {507, 0xff, 0, 0}, VRDWidgetID(96)},
    {VRD_Xpt425Mux3BInput, "VRD_Xpt425Mux3BInput", "425Mux 3B", "425Mux3b", {507, 0xff00, 8, 0}, VRDWidgetID(96)},
    {VRD_Xpt425Mux4AInput, "VRD_Xpt425Mux4AInput", "425Mux 4A", "425Mux4a", {507, 0xff0000, 16, 0}, VRDWidgetID(97)},
    {VRD_Xpt425Mux4BInput, "VRD_Xpt425Mux4BInput", "425Mux 4B", "425Mux4b", {507, 0xff000000, 24, 0}, VRDWidgetID(97)},
    {VRD_XptAnalogOutInput, "VRD_XptAnalogOutInput", "Analog Out", "AnalogOut", {138, 0xff, 0, 0}, VRDWidgetID(32)},
    {VRD_XptIICT2Input, "VRD_XptIICT2Input", "IICT 2", "", {163, 0xff00, 8, 0}, VRDWidgetID(44)},
    {VRD_XptAnalogOutCompositeOut, "VRD_XptAnalogOutCompositeOut", "Analog Composite Out", "", {95, 0xff000000, 24, 0}, VRDWidgetID(33)},
    {VRD_XptStereoLeftInput, "VRD_XptStereoLeftInput", "Stereo Left", "", {192, 0xff0000, 16, 0}, VRDWidgetID(49)},
    {VRD_XptStereoRightInput, "VRD_XptStereoRightInput", "Stereo Right", "", {192, 0xff000000, 24, 0}, VRDWidgetID(49)},
    {VRD_XptProAmpInput, "VRD_XptProAmpInput", "Pro Amp", "", {95, 0xff0000, 16, 0}, VRDWidgetID(98)},
    {VRD_XptIICT1Input, "VRD_XptIICT1Input", "IICT1", "", {141, 0xff00, 8, 0}, VRDWidgetID(43)},
    {VRD_XptWaterMarker1Input, "VRD_XptWaterMarker1Input", "Water Marker 1", "", {141, 0xff, 0, 0}, VRDWidgetID(41)},
    {VRD_XptWaterMarker2Input, "VRD_XptWaterMarker2Input", "Water Marker 2", "", {163, 0xff, 0, 0}, VRDWidgetID(42)},
    {VRD_XptUpdateRegister, "VRD_XptUpdateRegister", "Update Register", "", {21, 0xffffffff, 0, 0}, VRDWidgetID(98)},
    {VRD_XptConversionMod2Input, "VRD_XptConversionMod2Input", "Conversion Mod 2", "", {141, 0xff000000, 24, 0}, VRDWidgetID(37)},
    {VRD_XptCompressionModInput, "VRD_XptCompressionModInput", "Compression Module", "Comp", {136, 0xff0000, 16, 0}, VRDWidgetID(39)},
    {VRD_XptConversionModInput, "VRD_XptConversionModInput", "Conversion Module", "Conv", {136, 0xff0000, 16, 0}, VRDWidgetID(36)},
    {VRD_XptCSC1KeyFromInput2, "VRD_XptCSC1KeyFromInput2", "CSC 1 Key From In 2", "", {142, 0x20000000, 29, 0}, VRDWidgetID(98)},
    {VRD_XptFrameSync2Input, "VRD_XptFrameSync2Input", "FrameSync2", "FS2", {137, 0xff0000, 16, 0}, VRDWidgetID(9)},
    {VRD_XptFrameSync1Input, "VRD_XptFrameSync1Input", "FrameSync1", "FS1", {137, 0xff00, 8, 0}, VRDWidgetID(8)},
};

// Inputs that a select field never resolves to: register 21 is the update
// register, and of two inputs sharing one field the other one is answered.
bool IsReverseLookupTarget(VRDInputCrosspointID id)
{
    // HDMI Out Q1 has the same field as HDMI Out (register 141, mask 0xff0000, shift 16), and the
    // compression module the same as the conversion module (register 136, same mask and shift).
    // Compression stands above conversion in the table, so without this filter the first match
    // would be the compression input. When a new input shares its field with another, one of the
    // two has to be excluded here, or row order decides between them.
    return id != VRD_XptUpdateRegister && id != VRD_XptHDMIOutQ1Input && id != VRD_XptCompressionModInput;
}

// One output of the crosspoint with its texts and widget. It carries no register field, so there
// is no counterpart here to the select-field functions of the inputs.
struct OutputCrosspointRow {
    VRDCrosspointID id;
    const char* enumText;
    const char* displayName;
    // Follows the same uniqueness rule as the input map names, but only within this table. Inputs
    // and outputs have separate name maps, so "CSC1" can mean the input CSC 1 Vid in one and the
    // output CSC 1 Vid YUV in the other.
    const char* mapName;  // empty: not in map 3
    VRDWidgetID widget;   // VRD_WGT_NONE: not in map 5
};

// The YUV and RGB forms of a block are separate rows that can share a widget: FB 1 YUV and FB 1
// RGB both carry widget 0. This can't be assumed for every block, since HDMI In has widget 34 and
// HDMI In RGB has 92. The rows hold only enum values and string literals, so the table is ready
// before any start-up code runs. That matters because the maps can be built from another object's
// static initialiser.
const OutputCrosspointRow kOutputCrosspoints[] = {
    {VRD_XptBlack, "VRD_XptBlack", "Black", "Black", VRDWidgetID(98)},
    {VRD_XptSDIIn1, "VRD_XptSDIIn1", "SDI In 1", "SDIIn1", VRDWidgetID(10)},
    {VRD_XptSDIIn2, "VRD_XptSDIIn2", "SDI In 2", "SDIIn2", VRDWidgetID(11)},
    {VRD_XptLUT1YUV, "VRD_XptLUT1YUV", "LUT 1 YUV", "LUT1YUV", VRDWidgetID(6)},
    {VRD_XptCSC1VidYUV, "VRD_XptCSC1VidYUV", "CSC 1 Vid YUV", "CSC1", VRDWidgetID(4)},
    {VRD_XptConversionModule, "VRD_XptConversionModule", "Conversion Module", "Conv", VRDWidgetID(98)},
    {VRD_XptCompressionModule, "VRD_XptCompressionModule", "Compression Module", "Comp", VRDWidgetID(39)},
    {VRD_XptFrameBuffer1YUV, "VRD_XptFrameBuffer1YUV", "FB 1 YUV", "FB1", VRDWidgetID(0)},
    {VRD_XptFrameSync1YUV, "VRD_XptFrameSync1YUV", "FS 1 YUV", "FS1YUV", VRDWidgetID(8)},
    {VRD_XptFrameSync2YUV, "VRD_XptFrameSync2YUV", "FS 2 YUV", "FS2YUV", VRDWidgetID(9)},
    {VRD_XptDuallinkOut1, "VRD_XptDuallinkOut1", "DL Out 1", "DLOut1", VRDWidgetID(29)},
    {VRD_XptAlphaOut, "VRD_XptAlphaOut", "Alpha Out", "AlphaOut", VRDWidgetID(98)},
    {VRD_XptCSC1KeyYUV, "VRD_XptCSC1KeyYUV", "CSC 1 Key YUV", "CSC1Key", VRDWidgetID(4)},
    {VRD_XptFrameBuffer2YUV, "VRD_XptFrameBuffer2YUV", "FB 2 YUV", "FB2", VRDWidgetID(1)},
    {VRD_XptCSC2VidYUV, "VRD_XptCSC2VidYUV", "CSC 2 Vid YUV", "CSC2", VRDWidgetID(5)},
    {VRD_XptCSC2KeyYUV, "VRD_XptCSC2KeyYUV", "CSC 2 Key YUV", "CSC2Key", VRDWidgetID(5)},
    {VRD_XptMixer1VidYUV, "VRD_XptMixer1VidYUV", "Mixer 1 Vid YUV", "Mixer1", VRDWidgetID(38)},
    {VRD_XptMixer1KeyYUV, "VRD_XptMixer1KeyYUV", "Mixer 1 Key YUV", "Mixer1Key", VRDWidgetID(38)},
    {VRD_XptWaterMarkerYUV, "VRD_XptWaterMarkerYUV", "Water Marker YUV", "", VRDWidgetID(41)},
    {VRD_XptAnalogIn, "VRD_XptAnalogIn", "Analog In", "AnalogIn", VRDWidgetID(31)},
    {VRD_XptHDMIIn, "VRD_XptHDMIIn", "HDMI In", "HDMIIn", VRDWidgetID(34)},
    {VRD_XptFS1SecondConverter, "VRD_XptFS1SecondConverter", "FS 1 2nd Conv", "", VRDWidgetID(98)},
    {VRD_XptFS1ProcAmp, "VRD_XptFS1ProcAmp", "FS 1 ProcAmp", "", VRDWidgetID(98)},
    {VRD_XptWaterMarker2YUV, "VRD_XptWaterMarker2YUV", "Water Marker 2 YUV", "", VRDWidgetID(42)},
    {VRD_XptDuallinkOut2, "VRD_XptDuallinkOut2", "DL Out 2", "DLOut2", VRDWidgetID(30)},
    {VRD_XptTestPatternYUV, "VRD_XptTestPatternYUV", "Test Pattern YUV", "", VRDWidgetID(45)},
    {VRD_XptSDIIn1DS2, "VRD_XptSDIIn1DS2", "SDI In 1 DS2", "SDIIn1DS", VRDWidgetID(12)},
    {VRD_XptSDIIn2DS2, "VRD_XptSDIIn2DS2", "SDI In 2 DS2", "SDIIn2DS", VRDWidgetID(13)},
    {VRD_XptMixer2VidYUV, "VRD_XptMixer2VidYUV", "Mixer 2 Vid YUV", "Mixer2", VRDWidgetID(48)},
    {VRD_XptMixer2KeyYUV, "VRD_XptMixer2KeyYUV", "Mixer 2 Key YUV", "Mixer2Key", VRDWidgetID(48)},
    {VRD_XptDCIMixerVidYUV, "VRD_XptDCIMixerVidYUV", "DCI Mixer Vid YUV", "", VRDWidgetID(98)},
    {VRD_XptStereoCompressorOut, "VRD_XptStereoCompressorOut", "Stereo Compressor Out", "", VRDWidgetID(49)},
    {VRD_XptFrameBuffer3YUV, "VRD_XptFrameBuffer3YUV", "FB 3 YUV", "FB3", VRDWidgetID(2)},
    {VRD_XptFrameBuffer4YUV, "VRD_XptFrameBuffer4YUV", "FB 4 YUV", "FB4", VRDWidgetID(3)},
    {VRD_XptDuallinkOut1DS2, "VRD_XptDuallinkOut1DS2", "DL Out 1 DS2", "DLOut1DS", VRDWidgetID(29)},
    {VRD_XptDuallinkOut2DS2, "VRD_XptDuallinkOut2DS2", "DL Out 2 DS2", "DLOut2DS", VRDWidgetID(30)},
    {VRD_XptCSC5VidYUV, "VRD_XptCSC5VidYUV", "CSC 5 Vid YUV", "CSC5", VRDWidgetID(61)},
    {VRD_XptCSC5KeyYUV, "VRD_XptCSC5KeyYUV", "CSC 5 Key YUV", "CSC5Key", VRDWidgetID(61)},
    {VRD_XptSDIIn3, "VRD_XptSDIIn3", "SDI In 3", "SDIIn3", VRDWidgetID(14)},
    {VRD_XptSDIIn4, "VRD_XptSDIIn4", "SDI In 4", "SDIIn4", VRDWidgetID(15)},
    {VRD_XptSDIIn3DS2, "VRD_XptSDIIn3DS2", "SDI In 3 DS2", "SDIIn3DS", VRDWidgetID(14)},
    {VRD_XptSDIIn4DS2, "VRD_XptSDIIn4DS2", "SDI In 4 DS2", "SDIIn4DS", VRDWidgetID(15)},
    {VRD_XptDuallinkOut3, "VRD_XptDuallinkOut3", "DL Out 3", "DLOut3", VRDWidgetID(54)},
    {VRD_XptDuallinkOut3DS2, "VRD_XptDuallinkOut3DS2", "DL Out 3 DS2", "DLOut3DS", VRDWidgetID(54)},
    {VRD_XptDuallinkOut4, "VRD_XptDuallinkOut4", "DL Out 4", "DLOut4", VRDWidgetID(55)},
    {VRD_XptDuallinkOut4DS2, "VRD_XptDuallinkOut4DS2", "DL Out 4 DS2", "DLOut4DS", VRDWidgetID(55)},
    {VRD_XptCSC3VidYUV, "VRD_XptCSC3VidYUV", "CSC 3 Vid YUV", "CSC3", VRDWidgetID(56)},
    {VRD_XptCSC3KeyYUV, "VRD_XptCSC3KeyYUV", "CSC 3 Key YUV", "CSC3Key", VRDWidgetID(56)},
    {VRD_XptCSC4VidYUV, "VRD_XptCSC4VidYUV", "CSC 4 Vid YUV", "CSC4", VRDWidgetID(57)},
    {VRD_XptCSC4KeyYUV, "VRD_XptCSC4KeyYUV", "CSC 4 Key YUV", "CSC4Key", VRDWidgetID(57)},
    {VRD_XptDuallinkOut5, "VRD_XptDuallinkOut5", "DL Out 5", "DLOut5", VRDWidgetID(63)},
    {VRD_XptDuallinkOut5DS2, "VRD_XptDuallinkOut5DS2", "DL Out 5 DS2", "DLOut5DS", VRDWidgetID(63)},
    {VRD_XptHDMIInQ2, "VRD_XptHDMIInQ2", "HDMI In Q2", "HDMIInQ2", VRDWidgetID(92)},
    {VRD_XptHDMIInQ3, "VRD_XptHDMIInQ3", "HDMI In Q3", "HDMIInQ3", VRDWidgetID(92)},
    {VRD_XptHDMIInQ4, "VRD_XptHDMIInQ4", "HDMI In Q4", "HDMIInQ4", VRDWidgetID(92)},
    {VRD_Xpt4KDownConverterOut, "VRD_Xpt4KDownConverterOut", "4K DownConv Out", "4KDC", VRDWidgetID(64)},
    {VRD_XptSDIIn5, "VRD_XptSDIIn5", "SDI In 5", "SDIIn5", VRDWidgetID(65)},
    {VRD_XptSDIIn6, "VRD_XptSDIIn6", "SDI In 6", "SDIIn6", VRDWidgetID(66)},
    {VRD_XptSDIIn5DS2, "VRD_XptSDIIn5DS2", "SDI In 5 DS2", "SDIIn5DS", VRDWidgetID(65)},
    {VRD_XptSDIIn6DS2, "VRD_XptSDIIn6DS2", "SDI In 6 DS2", "SDIIn6DS", VRDWidgetID(66)},
    {VRD_XptSDIIn7, "VRD_XptSDIIn7", "SDI In 7", "SDIIn7", VRDWidgetID(67)},
    {VRD_XptSDIIn8, "VRD_XptSDIIn8", "SDI In 8", "SDIIn8", VRDWidgetID(68)},
    {VRD_XptSDIIn7DS2, "VRD_XptSDIIn7DS2", "SDI In 7 DS2", "SDIIn7DS", VRDWidgetID(67)},
    {VRD_XptSDIIn8DS2, "VRD_XptSDIIn8DS2", "SDI In 8 DS2", "SDIIn8DS", VRDWidgetID(68)},
    {VRD_XptFrameBuffer5YUV, "VRD_XptFrameBuffer5YUV", "FB 5 YUV", "FB5", VRDWidgetID(88)},
    {VRD_XptFrameBuffer6YUV, "VRD_XptFrameBuffer6YUV", "FB 6 YUV", "FB6", VRDWidgetID(89)},
    {VRD_XptFrameBuffer7YUV, "VRD_XptFrameBuffer7YUV", "FB 7 YUV", "FB7", VRDWidgetID(90)},
    {VRD_XptFrameBuffer8YUV, "VRD_XptFrameBuffer8YUV", "FB 8 YUV", "FB8", VRDWidgetID(91)},
    {VRD_XptMixer3VidYUV, "VRD_XptMixer3VidYUV", "Mixer 3 Vid YUV", "Mixer3", VRDWidgetID(86)},
    {VRD_XptMixer3KeyYUV, "VRD_XptMixer3KeyYUV", "Mixer 3 Key YUV", "Mixer3Key", VRDWidgetID(86)},
    {VRD_XptMixer4VidYUV, "VRD_XptMixer4VidYUV", "Mixer 4 Vid YUV", "Mixer4", VRDWidgetID(87)},
    {VRD_XptMixer4KeyYUV, "VRD_XptMixer4KeyYUV", "Mixer 4 Key YUV", "Mixer4Key", VRDWidgetID(87)},
    {VRD_XptCSC6VidYUV, "VRD_XptCSC6VidYUV", "CSC 6 Vid YUV", "CSC6", VRDWidgetID(80)},
    {VRD_XptCSC6KeyYUV, "VRD_XptCSC6KeyYUV", "CSC 6 Key YUV", "CSC6Key", VRDWidgetID(80)},
    {VRD_XptCSC7VidYUV, "VRD_XptCSC7VidYUV", "CSC 7 Vid YUV", "CSC7", VRDWidgetID(81)},
    {VRD_XptCSC7KeyYUV, "VRD_XptCSC7KeyYUV", "CSC 7 Key YUV", "CSC7Key", VRDWidgetID(81)},
    {VRD_XptCSC8VidYUV, "VRD_XptCSC8VidYUV", "CSC 8 Vid YUV", "CSC8", VRDWidgetID(82)},
    {VRD_XptCSC8KeyYUV, "VRD_XptCSC8KeyYUV", "CSC 8 Key YUV", "CSC8Key", VRDWidgetID(82)},
    {VRD_XptDuallinkOut6, "VRD_XptDuallinkOut6", "DL Out 6", "DLOut6", VRDWidgetID(77)},
    {VRD_XptDuallinkOut6DS2, "VRD_XptDuallinkOut6DS2", "DL Out 6 DS2", "DLOut6DS", VRDWidgetID(77)},
    {VRD_XptDuallinkOut7, "VRD_XptDuallinkOut7", "DL Out 7", "DLOut7", VRDWidgetID(78)},
    {VRD_XptDuallinkOut7DS2, "VRD_XptDuallinkOut7DS2", "DL Out 7 DS2", "DLOut7DS", VRDWidgetID(78)},
    {VRD_XptDuallinkOut8, "VRD_XptDuallinkOut8", "DL Out 8", "DLOut8", VRDWidgetID(79)},
    {VRD_XptDuallinkOut8DS2, "VRD_XptDuallinkOut8DS2", "DL Out 8 DS2", "DLOut8DS", VRDWidgetID(79)},
    {VRD_Xpt425Mux1AYUV, "VRD_Xpt425Mux1AYUV", "425Mux 1 AYUV", "425Mux1aYUV", VRDWidgetID(94)},
    {VRD_Xpt425Mux1BYUV, "VRD_Xpt425Mux1BYUV", "425Mux 1 BYUV", "425Mux1bYUV", VRDWidgetID(94)},
    {VRD_Xpt425Mux2AYUV, "VRD_Xpt425Mux2AYUV", "425Mux 2 AYUV", "425Mux2aYUV", VRDWidgetID(95)},
    {VRD_Xpt425Mux2BYUV, "VRD_Xpt425Mux2BYUV", "425Mux 2 BYUV", "425Mux2bYUV", VRDWidgetID(95)},
    {VRD_Xpt425Mux3AYUV, "VRD_Xpt425Mux3AYUV", "425Mux 3 AYUV", "425Mux3aYUV", VRDWidgetID(96)},
    {VRD_Xpt425Mux3BYUV, "VRD_Xpt425Mux3BYUV", "425Mux 3 BYUV", "425Mux3bYUV", VRDWidgetID(96)},
    {VRD_Xpt425Mux4AYUV, "VRD_Xpt425Mux4AYUV", "425Mux 4 AYUV", "425Mux4aYUV", VRDWidgetID(97)},
    {VRD_Xpt425Mux4BYUV, "VRD_Xpt425Mux4BYUV", "425Mux 4 BYUV", "425Mux4bYUV", VRDWidgetID(97)},
    {VRD_XptFrameBuffer1_425YUV, "VRD_XptFrameBuffer1_425YUV", "425FB 1 YUV", "FB1YUV425", VRDWidgetID(0)},
    {VRD_XptFrameBuffer2_425YUV, "VRD_XptFrameBuffer2_425YUV", "425FB 2 YUV", "FB2YUV425", VRDWidgetID(1)},
    {VRD_XptFrameBuffer3_425YUV, "VRD_XptFrameBuffer3_425YUV", "425FB 3 YUV", "FB3YUV425", VRDWidgetID(2)},
    {VRD_XptFrameBuffer4_425YUV, "VRD_XptFrameBuffer4_425YUV", "425FB 4 YUV", "FB4YUV425", VRDWidgetID(3)},
    {VRD_XptFrameBuffer5_425YUV, "VRD_XptFrameBuffer5_425YUV", "425FB 5 YUV", "FB5YUV425", VRDWidgetID(88)},
    {VRD_XptFrameBuffer6_425YUV, "VRD_XptFrameBuffer6_425YUV", "425FB 6 YUV", "FB6YUV425", VRDWidgetID(89)},
    {VRD_XptFrameBuffer7_425YUV, "VRD_XptFrameBuffer7_425YUV", "425FB 7 YUV", "FB7YUV425", VRDWidgetID(90)},
    {VRD_XptFrameBuffer8_425YUV, "VRD_XptFrameBuffer8_425YUV", "425FB 8 YUV", "FB8YUV425", VRDWidgetID(91)},
    {VRD_XptDuallinkIn1, "VRD_XptDuallinkIn1", "DL In 1", "DLIn1", VRDWidgetID(25)},
    {VRD_XptLUT1RGB, "VRD_XptLUT1RGB", "LUT 1 RGB", "LUT1RGB", VRDWidgetID(6)},
    {VRD_XptCSC1VidRGB, "VRD_XptCSC1VidRGB", "CSC 1 Vid RGB", "CSC1RGB", VRDWidgetID(4)},
    {VRD_XptFrameBuffer1RGB, "VRD_XptFrameBuffer1RGB", "FB 1 RGB", "FB1RGB", VRDWidgetID(0)},
    {VRD_XptFrameSync1RGB, "VRD_XptFrameSync1RGB", "FS 1 RGB", "FS1RGB", VRDWidgetID(8)},
    {VRD_XptFrameSync2RGB, "VRD_XptFrameSync2RGB", "FS 2 RGB", "FS2RGB", VRDWidgetID(9)},
    {VRD_XptLUT2RGB, "VRD_XptLUT2RGB", "LUT 2 RGB", "LUT2RGB", VRDWidgetID(7)},
    {VRD_XptFrameBuffer2RGB, "VRD_XptFrameBuffer2RGB", "FB 2 RGB", "FB2RGB", VRDWidgetID(1)},
    {VRD_XptCSC2VidRGB, "VRD_XptCSC2VidRGB", "CSC 2 Vid RGB", "CSC2RGB", VRDWidgetID(5)},
    {VRD_XptWaterMarkerRGB, "VRD_XptWaterMarkerRGB", "Water Marker RGB", "", VRDWidgetID(41)},
    {VRD_XptIICTRGB, "VRD_XptIICTRGB", "IICT RGB", "", VRDWidgetID(43)},
    {VRD_XptHDMIInRGB, "VRD_XptHDMIInRGB", "HDMI In RGB", "HDMIInRGB", VRDWidgetID(92)},
    {VRD_XptWaterMarker2RGB, "VRD_XptWaterMarker2RGB", "Water Marker 2 RGB", "", VRDWidgetID(42)},
    {VRD_XptIICT2RGB, "VRD_XptIICT2RGB", "IICT 2 RGB", "", VRDWidgetID(44)},
    {VRD_XptDCIMixerVidRGB, "VRD_XptDCIMixerVidRGB", "DCI Mixer Vid RGB", "", VRDWidgetID(98)},
    {VRD_XptFrameBuffer3RGB, "VRD_XptFrameBuffer3RGB", "FB 3 RGB", "FB3RGB", VRDWidgetID(2)},
    {VRD_XptFrameBuffer4RGB, "VRD_XptFrameBuffer4RGB", "FB 4 RGB", "FB4RGB", VRDWidgetID(3)},
    {VRD_XptDuallinkIn2, "VRD_XptDuallinkIn2", "DL In 2", "DLIn2", VRDWidgetID(26)},
    {VRD_XptLUT3Out, "VRD_XptLUT3Out", "LUT 3 Out", "LUT3RGB", VRDWidgetID(50)},
    {VRD_XptLUT4Out, "VRD_XptLUT4Out", "LUT 4 Out", "LUT4RGB", VRDWidgetID(51)},
    {VRD_XptLUT5Out, "VRD_XptLUT5Out", "LUT 5 Out", "LUT5RGB", VRDWidgetID(62)},
    {VRD_XptCSC5VidRGB, "VRD_XptCSC5VidRGB", "CSC 5 Vid RGB", "CSC5RGB", VRDWidgetID(61)},
    {VRD_XptDuallinkIn3, "VRD_XptDuallinkIn3", "DL In 3", "DLIn3", VRDWidgetID(52)},
    {VRD_XptDuallinkIn4, "VRD_XptDuallinkIn4", "DL In 4", "DLIn4", VRDWidgetID(53)},
    {VRD_XptCSC3VidRGB, "VRD_XptCSC3VidRGB", "CSC 3 Vid RGB", "CSC3RGB", VRDWidgetID(56)},
    {VRD_XptCSC4VidRGB, "VRD_XptCSC4VidRGB", "CSC 4 Vid RGB", "CSC4RGB", VRDWidgetID(57)},
    {VRD_XptHDMIInQ2RGB, "VRD_XptHDMIInQ2RGB", "HDMI In Q2 RGB", "HDMIInQ2RGB", VRDWidgetID(92)},
    {VRD_XptHDMIInQ3RGB, "VRD_XptHDMIInQ3RGB", "HDMI In Q3 RGB", "HDMIInQ3RGB", VRDWidgetID(92)},
    {VRD_XptHDMIInQ4RGB, "VRD_XptHDMIInQ4RGB", "HDMI In Q4 RGB", "HDMIInQ4RGB", VRDWidgetID(92)},
    {VRD_Xpt4KDownConverterOutRGB, "VRD_Xpt4KDownConverterOutRGB", "4K DownConv Out RGB", "4KDCRGB", VRDWidgetID(64)},
    {VRD_XptDuallinkIn5, "VRD_XptDuallinkIn5", "DL In 5", "DLIn5", VRDWidgetID(73)},
    {VRD_XptDuallinkIn6, "VRD_XptDuallinkIn6", "DL In 6", "DLIn6", VRDWidgetID(74)},
    {VRD_XptDuallinkIn7, "VRD_XptDuallinkIn7", "DL In 7", "DLIn7", VRDWidgetID(75)},
    {VRD_XptDuallinkIn8, "VRD_XptDuallinkIn8", "DL In 8", "DLIn8", VRDWidgetID(76)},
    {VRD_XptFrameBuffer5RGB, "VRD_XptFrameBuffer5RGB", "FB 5 RGB", "FB5RGB", VRDWidgetID(88)},
    {VRD_XptFrameBuffer6RGB, "VRD_XptFrameBuffer6RGB", "FB 6 RGB", "FB6RGB", VRDWidgetID(89)},
    {VRD_XptFrameBuffer7RGB, "VRD_XptFrameBuffer7RGB", "FB 7 RGB", "FB7RGB", VRDWidgetID(90)},
    {VRD_XptFrameBuffer8RGB, "VRD_XptFrameBuffer8RGB", "FB 8 RGB", "FB8RGB", VRDWidgetID(91)},
    {VRD_XptCSC6VidRGB, "VRD_XptCSC6VidRGB", "CSC 6 Vid RGB", "CSC6RGB", VRDWidgetID(80)},
    {VRD_XptCSC7VidRGB, "VRD_XptCSC7VidRGB", "CSC 7 Vid RGB", "CSC7RGB", VRDWidgetID(81)},
    {VRD_XptCSC8VidRGB, "VRD_XptCSC8VidRGB", "CSC 8 Vid RGB", "CSC8RGB", VRDWidgetID(82)},
    {VRD_XptLUT6Out, "VRD_XptLUT6Out", "LUT 6 Out", "LUT6RGB", VRDWidgetID(83)},
    {VRD_XptLUT7Out, "VRD_XptLUT7Out", "LUT 7 Out", "LUT7RGB", VRDWidgetID(84)},
    {VRD_XptLUT8Out, "VRD_XptLUT8Out", "LUT 8 Out", "LUT8RGB", VRDWidgetID(85)},
    {VRD_Xpt425Mux1ARGB, "VRD_Xpt425Mux1ARGB", "425Mux 1 ARGB", "425Mux1aRGB", VRDWidgetID(94)},
    {VRD_Xpt425Mux1BRGB, "VRD_Xpt425Mux1BRGB", "425Mux 1 BRGB", "425Mux1bRGB", VRDWidgetID(94)},
    {VRD_Xpt425Mux2ARGB, "VRD_Xpt425Mux2ARGB", "425Mux 2 ARGB", "425Mux2aRGB", VRDWidgetID(95)},
    {VRD_Xpt425Mux2BRGB, "VRD_Xpt425Mux2BRGB", "425Mux 2 BRGB", "425Mux2bRGB", VRDWidgetID(95)},
    {VRD_Xpt425Mux3ARGB, "VRD_Xpt425Mux3ARGB", "425Mux 3 ARGB", "425Mux3aRGB", VRDWidgetID(96)},
    {VRD_Xpt425Mux3BRGB, "VRD_Xpt425Mux3BRGB", "425Mux 3 BRGB", "425Mux3bRGB", VRDWidgetID(96)},
    {VRD_Xpt425Mux4ARGB, "VRD_Xpt425Mux4ARGB", "425Mux 4 ARGB", "425Mux4aRGB", VRDWidgetID(97)},
    {VRD_Xpt425Mux4BRGB, "VRD_Xpt425Mux4BRGB", "425Mux 4 BRGB", "425Mux4bRGB", VRDWidgetID(97)},
    {VRD_XptFrameBuffer1_425RGB, "VRD_XptFrameBuffer1_425RGB", "425FB 1 RGB", "FB1RGB425", VRDWidgetID(0)},
    {VRD_XptFrameBuffer2_425RGB, "VRD_XptFrameBuffer2_425RGB", "425FB 2 RGB", "FB2RGB425", VRDWidgetID(1)},
    {VRD_XptFrameBuffer3_425RGB, "VRD_XptFrameBuffer3_425RGB", "425FB 3 RGB", "FB3RGB425", VRDWidgetID(2)},
    {VRD_XptFrameBuffer4_425RGB, "VRD_XptFrameBuffer4_425RGB", "425FB 4 RGB", "FB4RGB425", VRDWidgetID(3)},
    {VRD_XptFrameBuffer5_425RGB, "VRD_XptFrameBuffer5_425RGB", "425FB 5 RGB", "FB5RGB425", VRDWidgetID(88)},
    {VRD_XptFrameBuffer6_425RGB, "VRD_XptFrameBuffer6_425RGB", "425FB 6 RGB", "FB6RGB425", VRDWidgetID(89)},
    {VRD_XptFrameBuffer7_425RGB, "VRD_XptFrameBuffer7_425RGB", "425FB 7 RGB", "FB7RGB425", VRDWidgetID(90)},
    {VRD_XptFrameBuffer8_425RGB, "VRD_XptFrameBuffer8_425RGB", "425FB 8 RGB", "FB8RGB425", VRDWidgetID(91)},
    {VRD_XptRuntimeCalc, "VRD_XptRuntimeCalc", "Runtime Calc", "", VRDWidgetID(98)},
};

// An additional spelling accepted for an input. Aliases go only into the name-to-ID direction, so
// the name reported for an ID stays the map name of its row.
struct InputAlias {
    // Must be written in lower case, since FillMaps stores it as it stands while it lower-cases
    // the map names. An alias with a capital letter would not be found by a caller that
    // lower-cases its search text.
    const char* name;
    VRDInputCrosspointID id;
};

// The map names leave out some parts that people are likely to type. CSC 1 Vid has the map name
// "CSC1", so "csc1" comes from its row and "csc1vid" from here; in the same way "sdiout1ds" comes
// from the row and "sdiout1ds2" from here. Several aliases may lead to one input, as "compress"
// and "compressor" do.
const InputAlias kInputAliases[] = {
    {"csc1vid", VRD_XptCSC1VidInput}, {"csc2vid", VRD_XptCSC2VidInput},
    {"csc3vid", VRD_XptCSC3VidInput}, {"csc4vid", VRD_XptCSC4VidInput},
    {"csc5vid", VRD_XptCSC5VidInput}, {"csc6vid", VRD_XptCSC6VidInput},
    {"csc7vid", VRD_XptCSC7VidInput}, {"csc8vid", VRD_XptCSC8VidInput},
    {"mixer1bgvid", VRD_XptMixer1BGVidInput}, {"mixer1fgvid", VRD_XptMixer1FGVidInput},
    {"mixer2bgvid", VRD_XptMixer2BGVidInput}, {"mixer2fgvid", VRD_XptMixer2FGVidInput},
    {"mixer3bgvid", VRD_XptMixer3BGVidInput}, {"mixer3fgvid", VRD_XptMixer3FGVidInput},
    {"mixer4bgvid", VRD_XptMixer4BGVidInput}, {"mixer4fgvid", VRD_XptMixer4FGVidInput},
    {"compress", VRD_XptCompressionModInput}, {"compressor", VRD_XptCompressionModInput},
    {"convert", VRD_XptConversionModInput}, {"converter", VRD_XptConversionModInput},
    {"anlgout", VRD_XptAnalogOutInput},
    {"sdiout1ds2", VRD_XptSDIOut1InputDS2}, {"sdiout2ds2", VRD_XptSDIOut2InputDS2},
    {"sdiout3ds2", VRD_XptSDIOut3InputDS2}, {"sdiout4ds2", VRD_XptSDIOut4InputDS2},
    {"sdiout5ds2", VRD_XptSDIOut5InputDS2}, {"sdiout6ds2", VRD_XptSDIOut6InputDS2},
    {"sdiout7ds2", VRD_XptSDIOut7InputDS2}, {"sdiout8ds2", VRD_XptSDIOut8InputDS2},
};

// The output counterpart of InputAlias, with the same rules: lower-case names, used only for
// finding an ID by name.
struct OutputAlias {
    // Has to differ from the lower-cased map names of other outputs, because aliases are stored
    // last and would take such a name over.
    const char* name;
    VRDCrosspointID id;
};

// The unmarked map name of a block here is often its YUV form, and these entries add the explicit
// spellings: "csc1" comes from the row, while "csc1yuv" and "csc1vidyuv" are added for the same
// output. LUT 1 goes the other way. Its map names are "LUT1YUV" and "LUT1RGB", so the plain "lut1"
// has to be given here and means the YUV output. "compress" and "convert" also occur among the
// input aliases, which is no conflict because the name maps are separate.
const OutputAlias kOutputAliases[] = {
    {"4kdcyuv", VRD_Xpt4KDownConverterOut},
    {"csc1keyyuv", VRD_XptCSC1KeyYUV}, {"csc1vidrgb", VRD_XptCSC1VidRGB},
    {"csc1yuv", VRD_XptCSC1VidYUV}, {"csc1vidyuv", VRD_XptCSC1VidYUV},
    {"csc2keyyuv", VRD_XptCSC2KeyYUV}, {"csc2vidrgb", VRD_XptCSC2VidRGB},
    {"csc2yuv", VRD_XptCSC2VidYUV}, {"csc2vidyuv", VRD_XptCSC2VidYUV},
    {"csc3keyyuv", VRD_XptCSC3KeyYUV}, {"csc3vidrgb", VRD_XptCSC3VidRGB},
    {"csc3yuv", VRD_XptCSC3VidYUV}, {"csc3vidyuv", VRD_XptCSC3VidYUV},
    {"csc4keyyuv", VRD_XptCSC4KeyYUV}, {"csc4vidrgb", VRD_XptCSC4VidRGB},
    {"csc4yuv", VRD_XptCSC4VidYUV}, {"csc4vidyuv", VRD_XptCSC4VidYUV},
    {"csc5keyyuv", VRD_XptCSC5KeyYUV}, {"csc5vidrgb", VRD_XptCSC5VidRGB},
    {"csc5yuv", VRD_XptCSC5VidYUV}, {"csc5vidyuv", VRD_XptCSC5VidYUV},
    {"csc6keyyuv", VRD_XptCSC6KeyYUV}, {"csc6vidrgb", VRD_XptCSC6VidRGB},
    {"csc6yuv", VRD_XptCSC6VidYUV}, {"csc6vidyuv", VRD_XptCSC6VidYUV},
    {"csc7keyyuv", VRD_XptCSC7KeyYUV}, {"csc7vidrgb", VRD_XptCSC7VidRGB},
    {"csc7yuv", VRD_XptCSC7VidYUV}, {"csc7vidyuv", VRD_XptCSC7VidYUV},
    {"csc8keyyuv", VRD_XptCSC8KeyYUV}, {"csc8vidrgb", VRD_XptCSC8VidRGB},
    {"csc8yuv", VRD_XptCSC8VidYUV}, {"csc8vidyuv", VRD_XptCSC8VidYUV},
    {"dlout1ds2", VRD_XptDuallinkOut1DS2}, {"dlout2ds2", VRD_XptDuallinkOut2DS2},
    {"dlout3ds2", VRD_XptDuallinkOut3DS2}, {"dlout4ds2", VRD_XptDuallinkOut4DS2},
    {"dlout5ds2", VRD_XptDuallinkOut5DS2}, {"dlout6ds2", VRD_XptDuallinkOut6DS2},
    {"dlout7ds2", VRD_XptDuallinkOut7DS2}, {"dlout8ds2", VRD_XptDuallinkOut8DS2},
    {"fb1yuv", VRD_XptFrameBuffer1YUV}, {"fb2yuv", VRD_XptFrameBuffer2YUV},
    {"fb3yuv", VRD_XptFrameBuffer3YUV}, {"fb4yuv", VRD_XptFrameBuffer4YUV},
    {"fb5yuv", VRD_XptFrameBuffer5YUV}, {"fb6yuv", VRD_XptFrameBuffer6YUV},
    {"fb7yuv", VRD_XptFrameBuffer7YUV}, {"fb8yuv", VRD_XptFrameBuffer8YUV},
    {"lut1", VRD_XptLUT1YUV},
    {"mixer1keyyuv", VRD_XptMixer1KeyYUV}, {"mixer1vid", VRD_XptMixer1VidYUV},
    {"mixer1vidyuv", VRD_XptMixer1VidYUV},
    {"mixer2keyyuv", VRD_XptMixer2KeyYUV}, {"mixer2vid", VRD_XptMixer2VidYUV},
    {"mixer2vidyuv", VRD_XptMixer2VidYUV},
    {"mixer3keyyuv", VRD_XptMixer3KeyYUV}, {"mixer3vid", VRD_XptMixer3VidYUV},
    {"mixer3vidyuv", VRD_XptMixer3VidYUV},
    {"mixer4keyyuv", VRD_XptMixer4KeyYUV}, {"mixer4vid", VRD_XptMixer4VidYUV},
    {"mixer4vidyuv", VRD_XptMixer4VidYUV},
    {"compress", VRD_XptCompressionModule}, {"convert", VRD_XptConversionModule},
    {"sdiin1ds2", VRD_XptSDIIn1DS2}, {"sdiin2ds2", VRD_XptSDIIn2DS2},
    {"sdiin3ds2", VRD_XptSDIIn3DS2}, {"sdiin4ds2", VRD_XptSDIIn4DS2},
    {"sdiin5ds2", VRD_XptSDIIn5DS2}, {"sdiin6ds2", VRD_XptSDIIn6DS2},
    {"sdiin7ds2", VRD_XptSDIIn7DS2}, {"sdiin8ds2", VRD_XptSDIIn8DS2},
};

// The 3G SDI output widgets also own the SDI output inputs, and the monitor
// output owns SDI Out 5.
const std::pair<VRDWidgetID, VRDInputCrosspointID> kExtraWidgetInputs[] = {
    {VRD_Wgt3GSDIOut1, VRD_XptSDIOut1Input},
    {VRD_Wgt3GSDIOut2, VRD_XptSDIOut2Input},
    {VRD_Wgt3GSDIOut3, VRD_XptSDIOut3Input},
    {VRD_Wgt3GSDIOut4, VRD_XptSDIOut4Input},
    {VRD_WgtSDIMonOut1, VRD_XptSDIOut5Input},
};

// Scans the table from the top and returns a pointer to the row itself, which stays valid for the
// whole run of the program. The result is null for an ID without a row, so callers test it before
// use. VRD_INPUT_CROSSPOINT_INVALID does have a row and is therefore found.
const InputCrosspointRow* FindInput(VRDInputCrosspointID id)
{
    for (const InputCrosspointRow& row : kInputCrosspoints) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

// Works like FindInput on the output table. That table has no row for an invalid output, so such
// an ID gives null unless its value equals that of a listed one.
const OutputCrosspointRow* FindOutput(VRDCrosspointID id)
{
    for (const OutputCrosspointRow& row : kOutputCrosspoints) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

// Gives the one set of maps that the build and all map lookups share. The reference is writable,
// so it stays inside this file; callers outside get the const one from GetCrosspointNameMaps.
VRDCrosspointNameMaps& Maps()
{
    // A local static is constructed on the first call. A namespace-scope object could still be
    // unconstructed when a static initialiser in another source file asks for the maps.
    static VRDCrosspointNameMaps maps;
    return maps;
}

// Fills the eight maps from the tables. The maps numbered 1, 3, 5 and 7 in the row comments are
// inputToName, outputToName, outputToWidget and inputToWidget; each comes from a table, and its
// reverse is then derived from it. Hence the order: a forward map has to be complete before the
// loop that inverts it. The maps are expected to be empty on entry, and running out of memory ends
// the function part way through.
void FillMaps(VRDCrosspointNameMaps& m)
{
    for (const InputCrosspointRow& row : kInputCrosspoints) {
        // An empty map name leaves the input out of both name maps, yet it keeps its display name
        // and can still have a widget. IICT 2 is such an input, with widget 44.
        if (row.mapName[0])
            m.inputToName[row.id] = row.mapName;
    }
    // Inverts the map just filled, lower-casing the name on the way: "Mixer1BGKey" is stored as
    // "mixer1bgkey". Callers therefore have to lower-case their text before searching nameToInput,
    // for which ToLowerCopy serves.
    for (const auto& entry : m.inputToName)
        m.nameToInput[ToLowerCopy(entry.second)] = entry.first;
    // Aliases come after the map names, so on a clash the alias would win. They add keys without
    // touching inputToName: "converter" leads to the conversion module input, whose reported name
    // remains "Conv".
    for (const InputAlias& alias : kInputAliases)
        m.nameToInput[alias.name] = alias.id;

    for (const OutputCrosspointRow& row : kOutputCrosspoints) {
        // The same rule as for inputs: without a map name, as for the Test Pattern YUV output,
        // there is no entry in either output name map.
        if (row.mapName[0])
            m.outputToName[row.id] = row.mapName;
    }
    // Lower-cased like the input names, so one search convention serves both directions of the
    // crosspoint.
    for (const auto& entry : m.outputToName)
        m.nameToOutput[ToLowerCopy(entry.second)] = entry.first;
    // Assigned last for the same reason as the input aliases.
    for (const OutputAlias& alias : kOutputAliases)
        m.nameToOutput[alias.name] = alias.id;

    for (const OutputCrosspointRow& row : kOutputCrosspoints) {
        // Outputs marked with VRD_WGT_NONE get no entry at all. WidgetOfOutputCrosspoint turns the
        // missing entry back into VRD_WGT_NONE, so its callers see the same answer either way.
        if (row.widget != VRD_WGT_NONE)
            m.outputToWidget[row.id] = row.widget;
    }
    // One widget can own several outputs, so this reverse map is filled with insert under the
    // widget as key, not by assignment, which would keep only the last output. Widget 4 stands on
    // three output rows: CSC 1 Vid YUV, CSC 1 Key YUV and CSC 1 Vid RGB.
    for (const auto& entry : m.outputToWidget)
        m.widgetToOutputs.insert({entry.second, entry.first});

    for (const InputCrosspointRow& row : kInputCrosspoints) {
        // Uses the widget column alone, so an input without a map name or select field is still
        // entered when it has a widget.
        if (row.widget != VRD_WGT_NONE)
            m.inputToWidget[row.id] = row.widget;
    }
    // Repeats the widget-to-output step for inputs. The four quadrant inputs of the 4K down
    // converter, for instance, all come in under widget 64.
    for (const auto& entry : m.inputToWidget)
        m.widgetToInputs.insert({entry.second, entry.first});
    // These pairs go into widgetToInputs only, which makes the two widget maps deliberately not
    // exact mirrors. VRD_XptSDIOut1Input still has widget 16 in inputToWidget, but it is also
    // listed under VRD_Wgt3GSDIOut1. Code that walks from a widget to its inputs and back can thus
    // arrive at a different widget.
    for (const auto& extra : kExtraWidgetInputs)
        m.widgetToInputs.insert(extra);
}

}  // namespace

// Set to false before any start-up code runs, because the initialiser is a constant.
// GetCrosspointNameMaps can therefore test it however early it is called. In this file only
// BuildCrosspointNameMaps changes it.
bool CrosspointNameMapsReady = false;

// Empties the shared maps, fills them again and reports whether each of the eight received
// something. It may be called more than once and gives the same contents each time. References to
// the map object stay valid across a rebuild, but iterators and pointers to entries do not.
bool BuildCrosspointNameMaps()
{
    VRDCrosspointNameMaps& m = Maps();
    // Starting from empty maps is what makes a repeated build possible. The assignments in
    // FillMaps would merely overwrite equal entries, but the inserts into the widget maps could
    // add each pair a second time.
    m = VRDCrosspointNameMaps();
    // Only lack of memory is absorbed here; any other exception passes to the caller. Since the
    // build also runs as a static initialiser, where an escaping exception ends the program, a
    // shortage of memory at start leaves the program running with fewer names.
    try {
        FillMaps(m);
    } catch (const std::bad_alloc&) {
        // Partly filled maps; lookups still work on what is there.
    }
    // widgetToInputs is the last map to be filled. If memory runs out before it gets its first
    // entry, the flag stays false, and the next call of GetCrosspointNameMaps tries the whole
    // build again.
    CrosspointNameMapsReady = !m.inputToName.empty() && !m.nameToInput.empty() &&
                              !m.outputToName.empty() && !m.nameToOutput.empty() &&
                              !m.outputToWidget.empty() && !m.widgetToOutputs.empty() &&
                              !m.inputToWidget.empty() && !m.widgetToInputs.empty();
    return CrosspointNameMapsReady;
}

// The entry point for every map lookup, including the ones further down. Once the flag is set, a
// call costs only the test. It returns a reference to the shared object and not a copy, so callers
// can keep using it without owning anything.
const VRDCrosspointNameMaps& GetCrosspointNameMaps()
{
    // Another object's static initialiser may ask before ours has run.
    if (!CrosspointNameMapsReady)
        BuildCrosspointNameMaps();
    // Returned even when the build did not succeed, so callers get whatever entries exist and have
    // to treat a missing one as a normal case.
    return Maps();
}

namespace {
// Initialising this constant is what runs the build at program start. If an earlier static
// initialiser has already had the maps built, they are emptied and filled once more here, so code
// that runs during start-up should look entries up again and not hold on to them.
const bool kMapsBuiltAtStart = BuildCrosspointNameMaps();
}

// Reads the table row directly and needs no maps. For VRD_XptCSC1VidInput it gives "CSC 1 Vid"
// with displayName set and "VRD_XptCSC1VidInput" without; the short "CSC1" comes from
// GetInputCrosspointMapName instead.
std::string InputCrosspointIDToString(VRDInputCrosspointID input, bool displayName)
{
    const InputCrosspointRow* row = FindInput(input);
    if (!row)
        return std::string();
    return displayName ? row->displayName : row->enumText;
}

// The output version of InputCrosspointIDToString, also straight from the table.
// VRD_XptFrameBuffer1_425RGB gives "425FB 1 RGB" as its display name, and an ID without a row
// gives an empty string.
std::string OutputCrosspointIDToString(VRDCrosspointID output, bool displayName)
{
    const OutputCrosspointRow* row = FindOutput(output);
    if (!row)
        return std::string();
    return displayName ? row->displayName : row->enumText;
}

// Tells which register bits hold the selector of an input. VRD_XptFrameBuffer3BInput, for example,
// gives register 508, mask 0xff0000 and shift 16, the third byte of that register.
VRDSelectField GetInputCrosspointSelectField(VRDInputCrosspointID input)
{
    const InputCrosspointRow* row = FindInput(input);
    // All zeros stands both for an unknown ID and for a listed input without a selector, such as
    // SDI Out 1 Standard. Callers have to check for register number 0 before they use the mask and
    // shift.
    return row ? row->field : VRDSelectField{0, 0, 0, 0};
}

// The reverse of GetInputCrosspointSelectField: register 138 with mask 0xff00 and shift 8 gives
// VRD_XptSDIOut1Input. The round trip does not return every input to itself, because of the
// exclusions in IsReverseLookupTarget. The field of HDMI Out Q1 comes back as HDMI Out, and that
// of the update register as VRD_INPUT_CROSSPOINT_INVALID.
VRDInputCrosspointID GetInputCrosspointForSelectField(const VRDSelectField& field)
{
    // Every row has the value 0, so a field with another value can't describe any of them and is
    // turned down before the search.
    if (field.value != 0)
        return VRD_INPUT_CROSSPOINT_INVALID;
    for (const InputCrosspointRow& row : kInputCrosspoints) {
        // Number, mask and shift all have to agree, since the number alone can stand for up to
        // four inputs. Register 138 with mask 0xff00 but shift 0 matches nothing. The test for
        // register number 0 keeps the all-zero rows out, so a query of zeros can't resolve to an
        // input that merely lacks a selector, whatever the row order.
        if (row.field.registerNumber != 0 && row.field.registerNumber == field.registerNumber &&
            row.field.registerMask == field.registerMask && row.field.registerShift == field.registerShift &&
            IsReverseLookupTarget(row.id))
            return row.id;
    }
    return VRD_INPUT_CROSSPOINT_INVALID;
}

// Gives the map name in its original capitals, such as "SDIOut1DS", and never an alias. To find
// the ID again through nameToInput, the result has to be lower-cased first.
std::string GetInputCrosspointMapName(VRDInputCrosspointID input)
{
    const auto& m = GetCrosspointNameMaps().inputToName;
    const auto it = m.find(input);
    // Uses find and an end test because the maps are const here, and a missing entry is an
    // ordinary outcome: the ID is unknown or its row has no map name. Both give an empty string.
    return it == m.end() ? std::string() : it->second;
}

// Looks the output up in the same way as its input counterpart. VRD_XptLUT3Out gives "LUT3RGB",
// which shows that the map name need not follow the enumerator.
std::string GetOutputCrosspointMapName(VRDCrosspointID output)
{
    const auto& m = GetCrosspointNameMaps().outputToName;
    const auto it = m.find(output);
    return it == m.end() ? std::string() : it->second;
}

// Answers from outputToWidget, so an output has at most one widget. SDI In 3 and SDI In 3 DS2
// share widget 14, whereas SDI In 1 and SDI In 1 DS2 have widgets 10 and 12; callers should not
// assume that both streams of an input share one.
VRDWidgetID WidgetOfOutputCrosspoint(VRDCrosspointID output)
{
    const auto& m = GetCrosspointNameMaps().outputToWidget;
    const auto it = m.find(output);
    // An output without a row and one listed without a widget look the same to the caller.
    return it == m.end() ? VRD_WGT_NONE : it->second;
}

// Collects the inputs that belong to a widget, including the additional pairs that FillMaps enters
// for the 3G and monitor outputs. Each call builds the answer from scratch in the caller's set.
bool InputCrosspointsOfWidget(VRDWidgetID widget, VRDInputCrosspointIDSet& inputs)
{
    // Cleared before the lookup, so nothing from an earlier call remains. When the function
    // returns false, the set is empty and not left as it was.
    inputs.clear();
    // Covers all entries stored under the widget. For an unknown widget both ends of the range are
    // equal, so the loop does not run.
    const auto range = GetCrosspointNameMaps().widgetToInputs.equal_range(widget);
    for (auto it = range.first; it != range.second; ++it)
        inputs.insert(it->second);
    return !inputs.empty();
}

// Lower-cases one byte at a time and leaves the argument alone. FillMaps uses it for the name
// keys, and a search gets the same form by passing its text through here. FillMaps stands above
// this definition, so it relies on the declaration from the header.
std::string ToLowerCopy(const std::string& text)
{
    std::string lower(text);
    // The cast to unsigned char is required: std::tolower is defined only for EOF and values that
    // fit an unsigned char, and a plain char above 0x7F can be negative. Digits and other
    // characters without a lower-case form come through unchanged, so "425Mux1a" becomes
    // "425mux1a".
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}
