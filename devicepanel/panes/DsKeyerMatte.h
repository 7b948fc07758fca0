// The keyer's matte colour as the card takes it: a 10-bit YCbCr word (V in
// bits 20-29, Y in 10-19, U in 0-9), converted from and to an RGB colour with
// the BT.601 studio-range matrix.
#pragma once

#include <QColor>

#include <cstdint>

uint32_t MatteWordFromColor(const QColor& color);
QColor ColorFromMatteWord(uint32_t word);
