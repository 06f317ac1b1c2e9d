// The bytes qfpsum reads and writes for the platform's text: the library's
// names as bytes, and the text qfpsum writes to its standard streams.
#ifndef QUICKFP_TOOL_NAME_BYTES_H_
#define QUICKFP_TOOL_NAME_BYTES_H_

#include <quickfp/name_bytes.h>

#include <string>
#include <string_view>

#include "standard_streams.h"

namespace quickfp {

/// Writes the UTF-8 or native `text` to `stream` as WriteStandard does; a
/// console on Windows gets its characters, whatever its code page, and a
/// file or a pipe its bytes.
int WriteText(StandardStream stream, std::string_view text);

/// The LF-ended `lines` (the help, the version) ended as the platform's
/// text is: CR LF on Windows, unchanged on POSIX.
std::string PlatformLines(std::string_view lines);

}  // namespace quickfp

#endif  // QUICKFP_TOOL_NAME_BYTES_H_
