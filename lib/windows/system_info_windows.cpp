// What the batch asks of the OS on Windows: its error texts and its CPUs.
#include <quickfp/batch.h>
#include <windows.h>

#include <bit>
#include <string_view>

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

std::string SystemErrorName(int code) {
  // The codes a file's open or read gives, by the names of winerror.h.
  struct Named {
    DWORD code;
    std::string_view name;
  };
  static constexpr Named kNames[] = {
      {ERROR_FILE_NOT_FOUND, "ERROR_FILE_NOT_FOUND"},
      {ERROR_PATH_NOT_FOUND, "ERROR_PATH_NOT_FOUND"},
      {ERROR_TOO_MANY_OPEN_FILES, "ERROR_TOO_MANY_OPEN_FILES"},
      {ERROR_ACCESS_DENIED, "ERROR_ACCESS_DENIED"},
      {ERROR_INVALID_HANDLE, "ERROR_INVALID_HANDLE"},
      {ERROR_NOT_ENOUGH_MEMORY, "ERROR_NOT_ENOUGH_MEMORY"},
      {ERROR_OUTOFMEMORY, "ERROR_OUTOFMEMORY"},
      {ERROR_NOT_READY, "ERROR_NOT_READY"},
      {ERROR_CRC, "ERROR_CRC"},
      {ERROR_SHARING_VIOLATION, "ERROR_SHARING_VIOLATION"},
      {ERROR_LOCK_VIOLATION, "ERROR_LOCK_VIOLATION"},
      {ERROR_HANDLE_EOF, "ERROR_HANDLE_EOF"},
      {ERROR_BAD_NETPATH, "ERROR_BAD_NETPATH"},
      {ERROR_NETNAME_DELETED, "ERROR_NETNAME_DELETED"},
      {ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER"},
      {ERROR_INVALID_NAME, "ERROR_INVALID_NAME"},
      {ERROR_DIRECTORY, "ERROR_DIRECTORY"},
      {ERROR_FILENAME_EXCED_RANGE, "ERROR_FILENAME_EXCED_RANGE"},
      {kErrorDirectoryNotSupported, "ERROR_DIRECTORY_NOT_SUPPORTED"},
      {ERROR_IO_DEVICE, "ERROR_IO_DEVICE"},
      {ERROR_CANT_ACCESS_FILE, "ERROR_CANT_ACCESS_FILE"},
      {ERROR_CANT_RESOLVE_FILENAME, "ERROR_CANT_RESOLVE_FILENAME"},
  };
  for (const Named& named : kNames) {
    if (named.code == static_cast<DWORD>(code)) return std::string(named.name);
  }
  return std::to_string(code);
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
