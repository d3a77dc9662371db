// Straight lines with integer steps only, pixel by pixel through PlotPixel, so the parts of a
// line beyond the screen are clipped point by point.
#pragma once

#include <cstdint>

// Draws from (x1, y1) to (x2, y2), both ends included: max(|dx|, |dy|) + 1 pixels. The error
// term starts at half the major length and the minor coordinate steps only when it becomes
// strictly greater than the major length, so a line drawn from A to B can light other pixels
// than the same line drawn from B to A. All arithmetic is 16-bit and wraps.
void DrawLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint8_t colour);
