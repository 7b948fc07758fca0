// Codes that combo items and menu entries carry for the SDI input mode and
// range and for the SDI output source, with their decoders.
#pragma once

int EncodeSdiInputSelect(int mode, int range);
// Sets mode and, where the code names one, range (left unchanged otherwise).
void DecodeSdiInputSelect(int code, int& mode, int& range);
int EncodeSdiOutputSelect(int mode, int range, bool alternate);
void DecodeSdiOutputSelect(int code, int& mode, int& range);
