// The names, bitfile paths and dates of the FPGA designs the firmware pane
// offers, and the computer's power-off. Mode variants (one card loaded with
// another design) have fixed display names; every other design goes by the
// SDK's long device name.
#pragma once

#include <QString>

#include <cstdint>
#include <string>

// yyyy/mm/dd -> m/d/yy with leading zeros dropped; "---" for short texts.
QString FormatBitfileDate(const QString& date);
QString DesignBitfileName(uint32_t designId);
QString DesignDisplayName(uint32_t designId);
// The design's bitfile in the firmware folder, or "---" when it is missing.
QString DesignBitfilePath(uint32_t designId);
QString BitfileDateText(const QString& path);
QString DesignBitfileDate(uint32_t designId);
QString DesignMenuText(uint32_t designId);
// The other design of a card with two modes; 0 when the card has one.
uint32_t AlternativeDesign(uint32_t designId);
std::string BitfilePathForDevice(uint32_t deviceId);
// The firmware folder (value "firmwarePath" of the user's Zav key file).
QString FirmwareFolder();
// Asks the system to power off (logind when present); failures are silent.
void PowerOffComputer();
