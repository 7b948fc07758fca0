// The built-in user colour tables: 1025 entries of 10-bit code values for
// input codes 0..1024, built from a gain and offset or a fixed curve.
#pragma once

constexpr int kUserLutEntries = 1025;

void FillLutGainOffset(double* table, double gain, int offset);
void FillLutLogCurve(double* table, double gain, int offset);
void FillLutIdentity(double* table);
void FillLutSmpteToFull(double* table);
void FillLutFullToSmpte(double* table);
