// What a walk asks of the OS on Windows: FindFirstFileExW, which gives each
// entry's attributes with its name and, unlike the C runtime under
// std::filesystem, takes paths past MAX_PATH.
#include <windows.h>

#include <string>

#include "directory_list.h"
#include "open_windows.h"

namespace quickfp {

namespace {

std::error_code SystemError(DWORD code) {
  return {static_cast<int>(code), std::system_category()};
}

void Add(const WIN32_FIND_DATAW& data, std::vector<DirectoryEntry>& entries,
         bool follow_links) {
  const std::wstring_view name(data.cFileName);
  if (name == L"." || name == L"..") return;
  const bool is_directory =
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // A link or junction to a directory is not followed, unless asked.
  if (is_directory && !follow_links &&
      (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return;
  }
  entries.push_back({std::wstring(name), is_directory, 0});
}

}  // namespace

std::error_code ListDirectory(const NativeChar* directory,
                              std::vector<DirectoryEntry>& entries,
                              bool follow_links) {
  std::wstring pattern = directory;
  // "C:" is the drive's current folder and "C:\" its root: no separator
  // goes between either and the pattern.
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/' &&
      pattern.back() != L':') {
    pattern.push_back(L'\\');
  }
  pattern.push_back(L'*');
  std::wstring storage;
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileExW(
      LongPath(pattern.c_str(), storage), FindExInfoBasic, &data,
      FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    // A drive's root may hold nothing, not even "." and "..".
    return code == ERROR_FILE_NOT_FOUND ? std::error_code() : SystemError(code);
  }
  do {
    Add(data, entries, follow_links);
  } while (::FindNextFileW(find, &data));
  const DWORD code = ::GetLastError();
  ::FindClose(find);
  return code == ERROR_NO_MORE_FILES ? std::error_code() : SystemError(code);
}

bool IsDirectory(const NativeChar* path) {
  std::wstring storage;
  const DWORD attributes = ::GetFileAttributesW(LongPath(path, storage));
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace quickfp
