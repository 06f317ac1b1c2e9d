// What the batch asks of the OS on Windows: its error texts and its CPUs.
#include <quickfp/batch.h>
#include <windows.h>

#include <bit>

#include "open_windows.h"
#include "system_info.h"
#include "utf8_windows.h"

namespace quickfp {

std::string SystemErrorText(int code) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text),
      0, nullptr);
  std::wstring wide(text != nullptr ? text : L"", length);
  ::LocalFree(text);
  // The system's texts end with a full stop and CR LF.
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' ||
                           wide.back() == L'.' || wide.back() == L' ')) {
    wide.pop_back();
  }
  if (wide.empty()) {
    // The one code the tool gives for itself, which not every system has
    // text for; in the words of those that do.
    if (code == kErrorDirectoryNotSupported) {
      return "An operation is not supported on a directory";
    }
    return "Error " + std::to_string(code);
  }
  return Utf8Of(wide);
}

unsigned AvailableCpus() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) ||
      process == 0) {
    return 1;
  }
  return static_cast<unsigned>(std::popcount(process));
}

}  // namespace quickfp
