// The C interface's UTF-8 paths on Windows: UTF-16 for the OS, and no guess
// for bytes that are not UTF-8.
#include <windows.h>

#include <string_view>

#include "c_api_path.h"

namespace quickfp {

int PathTextOfUtf8(const char* path, PathText& text) {
  text.clear();
  const std::string_view bytes(path);
  if (bytes.empty()) return 0;
  const int count = static_cast<int>(bytes.size());
  const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                         bytes.data(), count, nullptr, 0);
  if (size == 0) return static_cast<int>(::GetLastError());
  text.resize(static_cast<std::size_t>(size));
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), count,
                        text.data(), size);
  return 0;
}

}  // namespace quickfp
