// Reorders the bytes of every pixel; rows are written without padding.
#include "devicepanel/loaders/ArgbConversion.h"

#include <cstddef>

// Finds each source row from rowStep, so padded rows work, while the destination runs on and needs
// width * height * 4 bytes. Source bytes 10, 20, 30, 0 become 0, 0, 0, 0 with alpha and 255, 30,
// 20, 10 without.
void ConvertImageToArgb(const uint8_t* source, uint8_t* destination, int width, int height, int pixelStep,
                        int rowStep, bool hasAlpha)
{
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = source + std::ptrdiff_t(y) * rowStep;
        for (int x = 0; x < width; ++x, s += pixelStep, destination += 4) {
            const uint8_t alpha = hasAlpha ? s[3] : 255;
            const bool clear = hasAlpha && alpha == 0;
            destination[0] = alpha;
            destination[1] = clear ? 0 : s[2];
            destination[2] = clear ? 0 : s[1];
            destination[3] = clear ? 0 : s[0];
        }
    }
}
