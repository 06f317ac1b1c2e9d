// Standard output through a 128-byte buffer, written per line on a console.
#ifndef QUICKFP_LINE_OUTPUT_H_
#define QUICKFP_LINE_OUTPUT_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "output_sink.h"

namespace quickfp {

/// Text written through a 128-byte buffer: on a console each line leaves at
/// once, to a file or a pipe everything leaves in one write at the end.
class TextOutput {
 public:
  static constexpr std::size_t kBufferSize = 128;

  /// Output to `sink`, which must outlive it.
  explicit TextOutput(OutputSink& sink) : sink_(sink) {}
  /// Appends `text` and CR LF, which must fit in what the buffer has left; on
  /// a console the line is written at once. Throws EInOutError when that
  /// write fails, or when there is no handle.
  void WriteLine(std::string_view text);
  /// Writes out what the buffer holds; throws EInOutError when that fails.
  void Flush();
  /// Writes out what the buffer holds, whatever comes of it: for the
  /// last-chance path, which has nothing left to report a failure with.
  void FlushQuietly() noexcept;

 private:
  // Hands what the buffer holds to the sink, and empties it either way, so
  // that nothing is written twice.
  std::optional<MessageText> WriteBuffer();

  OutputSink& sink_;
  std::optional<OutputKind> kind_;
  std::array<char, kBufferSize> buffer_{};
  std::size_t used_ = 0;
};

}  // namespace quickfp

#endif  // QUICKFP_LINE_OUTPUT_H_
