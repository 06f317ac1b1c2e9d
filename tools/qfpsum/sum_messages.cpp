// qfpsum's messages on standard error.
#include "sum_messages.h"

#include <quickfp/name_messages.h>

#include "name_bytes.h"
#include "stop_signals.h"
#include "sum_output.h"

namespace quickfp {

// Writes warnings to standard error in order with the results. The other Warn functions build
// their text and pass it to Warn, which erases the progress line, flushes the finished output
// lines and only then writes; if that flush throws OutputFailure, the warning is not written. The
// Shown functions make the names in messages printable.
void Warn(std::string_view text) {
  if (progress_shown != nullptr) progress_shown->Erase();
  if (output_shown != nullptr) output_shown->Flush();
  WriteLines(StandardStream::kError, MessageLine("qfpsum", text));
}

void WarnName(NativeStringView name, std::string_view reason) {
  std::string text = ShownName(OutputBytes(name));
  text.append(": ");
  text.append(reason);
  Warn(text);
}

void WarnCount(std::size_t count, std::string_view one, std::string_view many,
               std::string_view rest_one, std::string_view rest_many) {
  if (count != 0) Warn(CountWarning(count, one, many, rest_one, rest_many));
}

void WarnUsage(std::string_view fault) {
  Warn(fault);
  WriteLines(StandardStream::kError,
             "Try 'qfpsum --help' for more information.\n");
}

std::string ShownName(std::string_view bytes) { return ShownNameOf(bytes); }

std::string ShownListName(std::string_view bytes, bool cut) {
  std::string shown = ShownName(bytes);
  // Added after ShownName has run, so the dots stand outside any quotes it put round the name.
  if (cut) shown.append("...");
  return shown;
}

std::string ShownList(NativeStringView list) {
  return EqualsAscii(list, "-") ? "'standard input'"
                                : ShownName(OutputBytes(list));
}

}  // namespace quickfp
