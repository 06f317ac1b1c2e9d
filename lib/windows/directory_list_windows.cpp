// What a walk asks of the OS on Windows: the entries of a folder listed
// through its open handle (GetFileInformationByHandleEx), each with its
// attributes and its file id, so that the folder the walk then opens by the
// name can be checked to be the one listed.
#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>

#include "open_windows.h"
#include "walk/directory_list.h"

namespace quickfp {

namespace {

// Bytes of entries asked for at once.
constexpr DWORD kBufferBytes = DWORD{64} << 10;

std::error_code SystemError(DWORD code) {
  return {static_cast<int>(code), std::system_category()};
}

void Add(const FILE_ID_BOTH_DIR_INFO& data, DirectoryEntries& entries,
         bool follow_links) {
  const std::wstring_view name(data.FileName,
                               data.FileNameLength / sizeof(wchar_t));
  if (name == L"." || name == L"..") return;
  const bool is_directory =
      (data.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // A link or junction to a directory is not followed, unless asked.
  const bool is_link =
      is_directory && (data.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (is_link && !follow_links) return;
  entries.Add(name, is_directory,
              is_link ? 0 : static_cast<std::uint64_t>(data.FileId.QuadPart), 0,
              is_link);
}

}  // namespace

std::error_code ListDirectory(std::intptr_t folder, DirectoryEntries& entries,
                              bool follow_links) {
  HANDLE handle = reinterpret_cast<HANDLE>(folder);
  // The listing's own buffer, whose entries are aligned to 8 bytes: one of
  // each thread's would be made and zeroed for every thread started, the
  // batch's 1024 included.
  const auto buffer = std::make_unique_for_overwrite<std::byte[]>(kBufferBytes);
  for (FILE_INFO_BY_HANDLE_CLASS what = FileIdBothDirectoryRestartInfo;;
       what = FileIdBothDirectoryInfo) {
    if (!::GetFileInformationByHandleEx(handle, what, buffer.get(),
                                        kBufferBytes)) {
      const DWORD code = ::GetLastError();
      // A drive's root may hold nothing, not even "." and "..".
      return code == ERROR_NO_MORE_FILES || code == ERROR_FILE_NOT_FOUND
                 ? std::error_code()
                 : SystemError(code);
    }
    for (std::size_t at = 0;;) {
      const auto& data =
          *reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.get() + at);
      Add(data, entries, follow_links);
      if (data.NextEntryOffset == 0) break;
      at += data.NextEntryOffset;
    }
  }
}

bool IsDirectory(const NativeChar* path) {
  std::wstring storage;
  const DWORD attributes = ::GetFileAttributesW(LongPath(path, storage));
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace quickfp
