// The escape-time loop in 256-bit AVX2 registers, four doubles each. This file alone is built for
// AVX2 and runs only where the processor has it; everything in it but the entry stays private to
// it, so no code built for AVX2 can be taken for the same code elsewhere.
#if defined(QORTOOL_X86_LANES) && defined(__AVX2__)

#include <immintrin.h>

#include "escape_lanes.h"

namespace qortool {

namespace {

struct Avx2Ops {
  using Vector = __m256d;
  static constexpr int kWidth = 4;
  static __m256d Broadcast(double v) { return _mm256_set1_pd(v); }
  static __m256d Load(const double* p) { return _mm256_load_pd(p); }
  static __m256d Assemble(const double* p) { return _mm256_set_pd(p[3], p[2], p[1], p[0]); }
  static void Store(double* p, __m256d v) { _mm256_store_pd(p, v); }
  static __m256d Add(__m256d a, __m256d b) { return _mm256_add_pd(a, b); }
  static __m256d Sub(__m256d a, __m256d b) { return _mm256_sub_pd(a, b); }
  static __m256d Mul(__m256d a, __m256d b) { return _mm256_mul_pd(a, b); }
  static __m256d LessOrEqual(__m256d a, __m256d b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }  // false for NaN
  static unsigned Bits(__m256d a) { return static_cast<unsigned>(_mm256_movemask_pd(a)); }
};

}  // namespace

void RunEscapeKernelAvx2(EscapeFeed& feed) { escape_lanes::Run<Avx2Ops, 4>(feed); }

}  // namespace qortool

#endif
