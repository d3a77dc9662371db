/*
 * Rewrites escape counts in place as the samples that show a view's own palette indices.
 */
#include "colour_mapping.h"

namespace qortool {

std::int16_t FullFrameSampleOf(int index) {
  if (index == 0) return -1;
  return static_cast<std::int16_t>(index <= 200 ? index - 1 : index - 257);
}

void ApplyColourMapping(const MandelbrotView& view, std::vector<std::int16_t>& samples) {
  if (!view.coloured) return;
  const JuliaColours& c = view.colours;
  for (std::int16_t& sample : samples) {
    // Adding 256 brings a negative remainder into range: -10 % 256 is -10, which becomes 246.
    const int index = sample >= kMandelbrotIterationLimit ? c.inside : ((c.first + c.step * sample) % 256 + 256) % 256;
    sample = FullFrameSampleOf(index);
  }
}

}  // namespace qortool
