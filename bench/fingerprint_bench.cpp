// In-process costs of a fingerprint: a whole FileFingerprint of a warm file,
// and the sums over a full window alone.
#include <benchmark/benchmark.h>
#include <quickfp/fingerprint.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

std::vector<std::uint8_t> Window() {
  std::vector<std::uint8_t> bytes(quickfp::SampleWindow);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(i * 7);
  }
  return bytes;
}

void BM_SumWindow(benchmark::State& state) {
  const std::vector<std::uint8_t> window = Window();
  for (auto _ : state) {
    benchmark::DoNotOptimize(quickfp::SumWindow(window));
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(window.size()));
}
BENCHMARK(BM_SumWindow);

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
