// The escape-time loop: for a stream of points, the number of steps z -> z*z + c from z0 until
// |z| > 2, at most a limit. The same operations in the same order for every point, whatever the
// machine's vectors: with contraction into fused multiply-adds off, every kind of lanes gives
// the same counts.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qortool {

struct EscapePoint {
  double zr, zi;  // z0
  double cr, ci;  // c
};

// Points with one limit, and where their counts go.
struct EscapeBatch {
  const EscapePoint* points = nullptr;
  std::int16_t* out = nullptr;           // points[i] with count n leaves values[n] in out[i]
  const std::int16_t* values = nullptr;  // limit + 1 of them
  int size = 0;
  int limit = 0;
};

// Hands out batches of points, each valid until the next call. Each thread runs its own kernel
// on its own feed.
class EscapeFeed {
 public:
  virtual ~EscapeFeed() = default;
  virtual bool Next(EscapeBatch& batch) = 0;  // false: no points left
};

// How many points are iterated at once: one at a time in plain code (on every machine), or in
// 128-bit SSE2 or 256-bit AVX2 registers on x86 processors that have them.
enum class Lanes { Scalar, Sse2, Avx2 };
std::string_view NameOf(Lanes lanes);

// The kinds this machine can run, the widest last.
std::vector<Lanes> UsableLanes();

// Runs every point of the feed through the loop. `lanes` must be usable here.
void RunEscapeKernel(EscapeFeed& feed, Lanes lanes);

}  // namespace qortool
