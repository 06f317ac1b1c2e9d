// The bytes qfpsum reads and writes on Windows: UTF-8.
#include <windows.h>

#include <algorithm>

#include "output_text.h"

namespace quickfp {

std::string OutputBytes(NativeStringView text) {
  if (text.empty()) return std::string();
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                         static_cast<int>(text.size()), nullptr,
                                         0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                        bytes.data(), size, nullptr, nullptr);
  return bytes;
}

void AppendOutputBytes(std::string& out, NativeStringView text) {
  out.append(OutputBytes(text));
}

void AssignTextOfBytes(NativeString& text, std::string_view bytes) {
  text = TextOfBytes(bytes);
}

NativeString TextOfBytes(std::string_view bytes) {
  if (bytes.empty()) return NativeString();
  const int size = ::MultiByteToWideChar(
      CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  NativeString text(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(),
                        static_cast<int>(bytes.size()), text.data(), size);
  return text;
}

bool NamesNeedEscapes() { return false; }

int WriteText(StandardStream stream, std::string_view text) {
  HANDLE handle = ::GetStdHandle(
      stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  // The console would read the bytes in its own code page, rarely UTF-8.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      !::GetConsoleMode(handle, &mode)) {
    return WriteStandard(stream, text);
  }
  const NativeString wide = TextOfBytes(text);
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

bool NameBefore(NativeStringView a, NativeStringView b) {
  // UTF-8's byte order is the order of code points, not of UTF-16 units.
  return OutputBytes(a) < OutputBytes(b);
}

}  // namespace quickfp
