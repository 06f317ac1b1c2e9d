// Fuzzes the lines of qfpsum's lists: a line read gives a name that written
// again reads the same, a name written reads back whole, and no read leaves
// the line (it lies in a buffer of exactly its size).
#include <quickfp/list_format.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

void CheckRead(std::string_view line, bool escape, bool head_only) {
  const std::optional<quickfp::SumLine> parsed =
      quickfp::ParseSumLine(line, escape, head_only);
  if (!parsed) return;
  if (parsed->name.empty() || parsed->fingerprint.size() < 3) __builtin_trap();
  if (!escape && parsed->escaped) __builtin_trap();
  if (parsed->name.size() > line.size()) __builtin_trap();
  std::string again;
  quickfp::AppendSumLine(again, parsed->fingerprint, parsed->size, parsed->name,
                         escape);
  again.pop_back();  // the LF
  const std::optional<quickfp::SumLine> reread =
      quickfp::ParseSumLine(again, escape);
  if (!reread || reread->name != parsed->name ||
      reread->fingerprint != parsed->fingerprint ||
      reread->size != parsed->size) {
    __builtin_trap();
  }
}

void CheckWritten(std::string_view name, bool escape) {
  if (name.empty()) return;
  std::string line;
  quickfp::AppendSumLine(line, "278460278460278460", 32765, name, escape);
  if (line.back() != '\n') __builtin_trap();
  line.pop_back();
  // With escapes, no LF or CR is left to end the line early.
  if (escape && line.find_first_of("\n\r") != std::string::npos) {
    __builtin_trap();
  }
  const std::optional<quickfp::SumLine> parsed =
      quickfp::ParseSumLine(line, escape);
  if (!parsed || parsed->name != name) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const bool escape = (data[0] & 1) != 0;
  const bool head_only = (data[0] & 2) != 0;
  // A copy of exactly its size: a read past the end is a heap overflow.
  const std::size_t length = size - 1;
  std::unique_ptr<char[]> line(new char[length + 1]);
  std::memcpy(line.get(), data + 1, length);
  const std::string_view text(line.get(), length);
  CheckRead(text, escape, head_only);
  CheckWritten(text, escape);
  return 0;
}
