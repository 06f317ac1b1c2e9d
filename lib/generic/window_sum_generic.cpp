// CPUs without a vector form of the sum: the scalar form serves.
#include "window_sum.h"

namespace quickfp {

bool HasVectorSum() { return false; }

WindowSums SumWindowVector(std::span<const std::uint8_t> window) {
  return SumWindowScalar(window);
}

}  // namespace quickfp
