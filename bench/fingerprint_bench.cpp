// In-process costs of a fingerprint: a whole FileFingerprint of a warm file,
// and the sums over a window of 1,000 bytes and a full one alone, as
// SumWindow chooses them and in the scalar form.
#include <benchmark/benchmark.h>
#include <quickfp/fingerprint.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "window_sum.h"

namespace {

std::vector<std::uint8_t> Window() {
  std::vector<std::uint8_t> bytes(quickfp::SampleWindow);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(i * 7);
  }
  return bytes;
}

template <quickfp::WindowSums (*Sum)(std::span<const std::uint8_t>)>
void BM_Sum(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = Window();
  const std::span window(bytes.data(), static_cast<std::size_t>(state.range()));
  for (auto _ : state) {
    benchmark::DoNotOptimize(Sum(window));
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(window.size()));
}
BENCHMARK(BM_Sum<quickfp::SumWindow>)
    ->Name("BM_SumWindow")
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(quickfp::SampleWindow);
BENCHMARK(BM_Sum<quickfp::SumWindowScalar>)
    ->Name("BM_SumWindowScalar")
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(quickfp::SampleWindow);

void BM_FileFingerprint(benchmark::State& state) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "quickfp-bench-40k.bin";
  {
    const std::vector<std::uint8_t> window = Window();
    std::ofstream file(path, std::ios::binary);
    for (int i = 0; i < 2; ++i) {
      file.write(reinterpret_cast<const char*>(window.data()),
                 static_cast<std::streamsize>(20000));
    }
  }
  std::int64_t size = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(quickfp::FileFingerprint(path, size));
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_FileFingerprint);

}  // namespace

BENCHMARK_MAIN();
