// Sine and cosine to extended precision, worked in 288-bit fixed point and rounded once, to
// nearest even, into the extended format: the correctly rounded results (no argument of this
// program, nor any near it, comes close enough to a halfway point for 288 bits not to decide).
// The same on every processor, without the x87's FSIN and FCOS, whose last bits differ
// between processor makers for some arguments.
#pragma once

#include "numeric/soft_extended.h"

namespace numeric {

// For |x| below 2^128, which holds every value a six-byte real can hold; an infinity, a NaN
// or a larger magnitude gives a NaN.
ExtendedParts Sine(const ExtendedParts& x);
ExtendedParts Cosine(const ExtendedParts& x);

}  // namespace numeric
