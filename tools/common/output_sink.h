// Where standard output's bytes go, and what standard output is.
#ifndef QUICKFP_OUTPUT_SINK_H_
#define QUICKFP_OUTPUT_SINK_H_

#include <optional>
#include <string_view>

#include "messages.h"

namespace quickfp {

/// What standard output is.
enum class OutputKind {
  kNone,     ///< no usable handle: every write fails with code kNoHandle
  kConsole,  ///< a console: written at the end of every line
  kStream,   ///< a file or a pipe: written when the run ends
};

/// Where standard output's bytes go.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  /// What the handle is; asked once, before the first write.
  [[nodiscard]] virtual OutputKind Kind() = 0;
  /// Writes all of `bytes`, or returns the message of the fault that stopped
  /// it.
  virtual std::optional<MessageText> Write(std::string_view bytes) = 0;
};

}  // namespace quickfp

#endif  // QUICKFP_OUTPUT_SINK_H_
