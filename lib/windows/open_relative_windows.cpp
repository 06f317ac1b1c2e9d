// Names opened relative to an open folder on Windows.
#include "open_relative_windows.h"

#include <winternl.h>

#include <cwchar>

namespace quickfp {

// Wraps the name in a counted string, ties it to the folder's handle and has NtCreateFile open it,
// never create it. A failure comes back as a Win32 code; success leaves error untouched, so a
// caller that tests it afterwards must set it beforehand.
HANDLE OpenRelative(HANDLE folder, const wchar_t* name, ACCESS_MASK access,
                    ULONG share, ULONG options, DWORD& error) {
  const std::size_t length = std::wcslen(name);
  // Length is a 16-bit count of bytes: 32767 units make 0xFFFE, while 32768 would wrap to 0.
  if (length == 0 || length * sizeof(wchar_t) > 0xFFFE) {
    error = ERROR_INVALID_NAME;
    return INVALID_HANDLE_VALUE;
  }
  UNICODE_STRING object_name;
  object_name.Length = static_cast<USHORT>(length * sizeof(wchar_t));
  object_name.MaximumLength = object_name.Length;
  object_name.Buffer = const_cast<wchar_t*>(name);
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE,
                             folder, nullptr);
  IO_STATUS_BLOCK status_block{};
  HANDLE handle = INVALID_HANDLE_VALUE;
  // Synchronous I/O needs SYNCHRONIZE in the access as well.
  const NTSTATUS status = ::NtCreateFile(
      &handle, access | SYNCHRONIZE, &attributes, &status_block, nullptr, 0,
      share, FILE_OPEN, options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (status < 0) {
    error = ::RtlNtStatusToDosError(status);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

}  // namespace quickfp
