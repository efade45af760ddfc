/*
 * Square root by way of floating point, truncated: 2.0 gives raw 1448.
 */
#include "core/fixed.h"

#include <cmath>

Fixed fixedSqrt(Fixed x) {
    const float f = x.toFloat();
    const float root = static_cast<float>(std::sqrt(static_cast<double>(f)));
    return Fixed::fromDouble(static_cast<double>(root));
}
