// The window's three sums in two forms: the scalar one, which is the
// reference and serves every CPU, and one on the CPU's vector units.
#ifndef QUICKFP_LIB_WINDOW_SUM_H_
#define QUICKFP_LIB_WINDOW_SUM_H_

#include <quickfp/fingerprint.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace quickfp {

/// The shortest window the vector form sums faster than the scalar one.
inline constexpr std::size_t VectorSumFrom = 1024;

/// The sums of WINDOW (at most SampleWindow bytes) one sample at a time.
WindowSums SumWindowScalar(std::span<const std::uint8_t> window);

/// Whether this CPU has the vector units SumWindowVector runs on.
bool HasVectorSum();

/// The same sums as SumWindowScalar, on the vector units; only where
/// HasVectorSum().
WindowSums SumWindowVector(std::span<const std::uint8_t> window);

/// Sets `text` to FingerprintText(sums), in the storage it already has.
void AssignFingerprintText(std::string& text, const WindowSums& sums);

}  // namespace quickfp

#endif  // QUICKFP_LIB_WINDOW_SUM_H_
