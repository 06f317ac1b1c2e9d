// Standard output through a 128-byte buffer, written per line on a console.
#ifndef QUICKFP_OUTPUT_H_
#define QUICKFP_OUTPUT_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quickfp {

/// A failed write: the error code and the message it reads as.
struct OutputFault {
  int code = 0;
  std::string message;
};

/// What standard output is.
enum class OutputKind {
  kNone,     ///< no usable handle: every write fails with code 105
  kConsole,  ///< a console: written at the end of every line
  kStream,   ///< a file or a pipe: written when the buffer fills or at the end
};

/// Where standard output's bytes go.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  /// What the handle is; asked once, before the first write.
  [[nodiscard]] virtual OutputKind Kind() = 0;
  /// Writes all of `bytes`, or returns the fault that stopped it.
  virtual std::optional<OutputFault> Write(std::string_view bytes) = 0;
};

/// The process's standard output handle.
OutputSink& StandardOutputSink();

/// Text written through a 128-byte buffer; a failed write is kept until
/// Check raises it, and writes after it are skipped.
class TextOutput {
 public:
  static constexpr std::size_t kBufferSize = 128;
  /// The code of a write without a usable handle.
  static constexpr int kNoHandleCode = 105;

  /// Output to `sink`, which must outlive it.
  explicit TextOutput(OutputSink& sink) : sink_(sink) {}
  /// Appends `text` and CR LF; on a console the line is written out at once.
  void WriteLine(std::string_view text);
  /// Writes out what the buffer holds; a failure waits for Check.
  void Flush();
  /// Throws EInOutError for a write that failed since the last check.
  void Check();

 private:
  void Append(std::string_view bytes);
  void Fail(OutputFault fault);

  OutputSink& sink_;
  std::optional<OutputKind> kind_;
  std::optional<OutputFault> fault_;
  std::array<char, kBufferSize> buffer_{};
  std::size_t used_ = 0;
};

}  // namespace quickfp

#endif  // QUICKFP_OUTPUT_H_
