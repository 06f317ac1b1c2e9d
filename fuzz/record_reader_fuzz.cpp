// Fuzzes the record reader: whatever the sizes of its reads, it gives the
// stream's records in order, each whole or its first bytes up to the limit,
// and a cut record only where the record was longer.
#include <quickfp/record_reader.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 3) return 0;
  // The first bytes choose the separator, the limit and the reads' sizes.
  const char separator = static_cast<char>(data[0] & 1 ? '\n' : '\0');
  const std::size_t limit = data[1] % 64;
  const std::size_t step = 1 + data[2] % 16;
  const std::string_view stream(reinterpret_cast<const char*>(data) + 3,
                                size - 3);
  std::size_t at = 0;
  quickfp::RecordReader reader(
      [&](char* buffer, std::size_t count, int&) -> std::optional<std::size_t> {
        const std::size_t n = std::min({count, step, stream.size() - at});
        std::copy_n(stream.data() + at, n, buffer);
        at += n;
        return n;
      },
      separator, limit);
  // The records as the stream holds them.
  std::vector<std::string_view> expected;
  for (std::size_t begin = 0; begin < stream.size();) {
    std::size_t end = stream.find(separator, begin);
    if (end == std::string_view::npos) end = stream.size();
    expected.push_back(stream.substr(begin, end - begin));
    begin = end + 1;
  }
  std::string record;
  int error = 0;
  std::size_t index = 0;
  while (reader.Next(record, error)) {
    if (index == expected.size()) __builtin_trap();
    const std::string_view whole = expected[index++];
    const bool cut = whole.size() > limit;
    if (reader.Cut() != cut) __builtin_trap();
    if (record != whole.substr(0, limit)) __builtin_trap();
  }
  if (index != expected.size() || error != 0) __builtin_trap();
  return 0;
}
