// The bytes qfpsum reads and writes for the platform's text.
#ifndef QUICKFP_NAME_BYTES_H_
#define QUICKFP_NAME_BYTES_H_

#include <quickfp/native_text.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "standard_streams.h"

namespace quickfp {

/// The bytes written for `text`: as they are on POSIX, UTF-8 on Windows.
std::string OutputBytes(NativeStringView text);

/// Appends OutputBytes(text) to `out`.
void AppendOutputBytes(std::string& out, NativeStringView text);

/// Sets `text` to the text of `bytes` read from a list (the inverse of
/// OutputBytes), in the storage `text` already has.
void AssignTextOfBytes(NativeString& text, std::string_view bytes);

/// Writes the UTF-8 or native `text` to `stream` as WriteStandard does; a
/// console on Windows gets its characters, whatever its code page, and a
/// file or a pipe its bytes.
int WriteText(StandardStream stream, std::string_view text);

/// The LF-ended `lines` (the help, the version) ended as the platform's
/// text is: CR LF on Windows, unchanged on POSIX.
std::string PlatformLines(std::string_view lines);

/// True where a name can hold a newline or a backslash that is no separator,
/// so that a line must escape them.
bool NamesNeedEscapes();

}  // namespace quickfp

#endif  // QUICKFP_NAME_BYTES_H_
