// Mandelbrot pictures with a colour mapping of their own. The full-frame loader shows a sample
// v below 200 as index v+1 (the low byte) and draws nothing for 200 or more, so any index i
// can be written: 0 as -1, 1..200 as i-1, 201..255 as i-257.
#pragma once

#include <cstdint>
#include <vector>

#include "escape_time.h"

namespace qortool {

// The full-frame sample that shows palette index `index` (0..255).
std::int16_t FullFrameSampleOf(int index);

// Turns the escape counts of a full-frame picture (200 for points that stay) into the samples
// of `view`'s colour mapping; leaves them as they are when the view has none.
void ApplyColourMapping(const MandelbrotView& view, std::vector<std::int16_t>& samples);

}  // namespace qortool
