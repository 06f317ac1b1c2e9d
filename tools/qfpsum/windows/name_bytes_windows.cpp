// The text qfpsum writes on Windows: UTF-8, or a console's characters.
#include <windows.h>

#include <algorithm>

#include "name_bytes.h"
#include "utf8_windows.h"

namespace quickfp {

std::string PlatformLines(std::string_view lines) {
  std::string text;
  text.reserve(lines.size() + lines.size() / 32);
  for (const char c : lines) {
    if (c == '\n') text.push_back('\r');
    text.push_back(c);
  }
  return text;
}

int WriteText(StandardStream stream, std::string_view text) {
  HANDLE handle = ::GetStdHandle(
      stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  // The console would read the bytes in its own code page, rarely UTF-8.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      !::GetConsoleMode(handle, &mode)) {
    return WriteStandard(stream, text);
  }
  const NativeString wide = Utf16Of(text);
  NativeStringView rest(wide);
  while (!rest.empty()) {
    // In pieces a console takes, never between the halves of a pair.
    DWORD count = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 8192));
    if (count < rest.size() && IS_HIGH_SURROGATE(rest[count - 1])) --count;
    DWORD done = 0;
    if (!::WriteConsoleW(handle, rest.data(), count, &done, nullptr)) {
      return static_cast<int>(::GetLastError());
    }
    if (done == 0) return ERROR_WRITE_FAULT;
    rest.remove_prefix(done);
  }
  return 0;
}

}  // namespace quickfp
