// The image loader's pixel conversion: 32-bit source pixels (bytes blue,
// green, red, alpha in memory) to stored pixels (alpha, red, green, blue).
#pragma once

#include <cstdint>

// A source without alpha gives alpha 255; with alpha, a fully transparent
// pixel is stored as four zero bytes.
void ConvertImageToArgb(const uint8_t* source, uint8_t* destination, int width, int height, int pixelStep,
                        int rowStep, bool hasAlpha);
