/*
 * Chooses at run time which registers the escape-time loop uses. UsableLanes lists what the
 * processor can run, and RunEscapeKernel starts the matching instantiation of escape_lanes::Run.
 * The Ops structs supply that template with its arithmetic for plain doubles and for SSE2, while
 * the AVX2 variant is reached through a separate entry point.
 */
#include "escape_kernel.h"

#include "escape_lanes.h"

#if defined(QORTOOL_X86_LANES)
#include <emmintrin.h>
#endif

namespace qortool {

#if defined(QORTOOL_X86_LANES)
// Its definition needs __AVX2__ as well, so a build that sets QORTOOL_X86_LANES must compile that
// file for AVX2 or linking fails.
void RunEscapeKernelAvx2(EscapeFeed& feed);  // escape_kernel_avx2.cpp, built for AVX2
#endif

namespace {

// Plain doubles, on every machine.
struct ScalarOps {
  using Vector = double;
  static constexpr int kWidth = 1;
  static double Broadcast(double v) { return v; }
  static double Load(const double* p) { return *p; }
  static double Assemble(const double* p) { return *p; }
  static void Store(double* p, double v) { *p = v; }
  static double Add(double a, double b) { return a + b; }
  static double Sub(double a, double b) { return a - b; }
  static double Mul(double a, double b) { return a * b; }
  // False for NaN too, so a lane whose value is no longer a number counts as escaped.
  static bool LessOrEqual(double a, double b) { return a <= b; }
  static unsigned Bits(bool a) { return a ? 1u : 0u; }
};

#if defined(QORTOOL_X86_LANES)
// Two doubles in a 128-bit register; every x86-64 processor has SSE2.
struct Sse2Ops {
  using Vector = __m128d;
  static constexpr int kWidth = 2;
  static __m128d Broadcast(double v) { return _mm_set1_pd(v); }
  static __m128d Load(const double* p) { return _mm_load_pd(p); }
  // _mm_set_pd takes the high element first; p[0] must land in the low one, which is bit 0 of
  // Bits.
  static __m128d Assemble(const double* p) { return _mm_set_pd(p[1], p[0]); }
  static void Store(double* p, __m128d v) { _mm_store_pd(p, v); }
  static __m128d Add(__m128d a, __m128d b) { return _mm_add_pd(a, b); }
  static __m128d Sub(__m128d a, __m128d b) { return _mm_sub_pd(a, b); }
  static __m128d Mul(__m128d a, __m128d b) { return _mm_mul_pd(a, b); }
  static __m128d LessOrEqual(__m128d a, __m128d b) { return _mm_cmple_pd(a, b); }  // false for NaN
  static unsigned Bits(__m128d a) { return static_cast<unsigned>(_mm_movemask_pd(a)); }
};
#endif

}  // namespace

std::string_view NameOf(Lanes lanes) {
  switch (lanes) {
    case Lanes::Scalar: return "scalar";
    case Lanes::Sse2: return "sse2";
    case Lanes::Avx2: return "avx2";
  }
  return "?";
}

// The order matters: RenderPictures takes the last entry as its default.
std::vector<Lanes> UsableLanes() {
  std::vector<Lanes> usable{Lanes::Scalar};
#if defined(QORTOOL_X86_LANES)
  usable.push_back(Lanes::Sse2);
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) usable.push_back(Lanes::Avx2);
#endif
  return usable;
}

void RunEscapeKernel(EscapeFeed& feed, Lanes lanes) {
  switch (lanes) {
#if defined(QORTOOL_X86_LANES)
    case Lanes::Avx2: RunEscapeKernelAvx2(feed); return;
    case Lanes::Sse2: escape_lanes::Run<Sse2Ops, 4>(feed); return;
#endif
    // Serves Lanes::Scalar, and any other value when the x86 lanes are not built in.
    default: escape_lanes::Run<ScalarOps, 4>(feed); return;
  }
}

}  // namespace qortool
