// Reading a user colour look-up table from a text file: up to 1025 lines of
// three numbers (red, green, blue), one table entry per line, separated by a
// blank, comma or tab. Lines end in LF, CRLF or CR.
#pragma once

#include <QString>

constexpr int kLutEntries = 1025;
constexpr int kLutTextMaxChars = 20500;

// Fills the three tables (kLutEntries doubles each, clamped to 0..1023).
// Answers 0 on success, -1 when the file cannot be read or is longer than
// kLutTextMaxChars, or the number (from 1) of the first bad or missing line,
// whose entry repeats the previous good line's values.
int ReadLutTextFile(const QString& path, double* red, double* green, double* blue);

// The identity table: entry i is i, the last entry 1023.
void FillLutIdentityRamp(double* table);
