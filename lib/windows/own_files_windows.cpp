// The run's own files, and the identity of directories, on Windows: by
// volume and file index. A walk's names are first compared with the own
// files' names, so that only a namesake is opened.
#include <quickfp/own_files.h>
#include <quickfp/walk.h>
#include <windows.h>

#include "open_windows.h"

namespace quickfp {

namespace {

// The last component of `path`, after its last separator.
std::wstring_view LastPathComponent(std::wstring_view path) {
  return path.substr(path.find_last_of(L"\\/") + 1);
}

struct Identity {
  std::uint64_t volume;
  std::uint64_t index;
};

// The identity of the file or, with `directory`, the directory `handle`.
bool IdentityOf(HANDLE handle, Identity& identity, bool directory = false) {
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileType(handle) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandle(handle, &info) ||
      ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != directory) {
    return false;
  }
  identity = {info.dwVolumeSerialNumber,
              (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  return true;
}

bool IdentityOfPath(const wchar_t* path, Identity& identity,
                    bool directory = false) {
  std::wstring storage;
  HANDLE handle = ::CreateFileW(
      LongPath(path, storage), FILE_READ_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = IdentityOf(handle, identity, directory);
  ::CloseHandle(handle);
  return known;
}

// The last component of the file open as `handle`, or "" if unknown.
std::wstring NameOf(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(
        handle, path.data(), static_cast<DWORD>(path.size()),
        FILE_NAME_NORMALIZED);
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      return std::wstring(LastPathComponent(path));
    }
    path.resize(length + 1);
  }
}

bool SameName(std::wstring_view a, std::wstring_view b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

void OwnFiles::AddStandardOutput() {
  HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
  Identity identity;
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE &&
      IdentityOf(handle, identity)) {
    files_.push_back({identity.volume, identity.index, NameOf(handle)});
  }
}

void OwnFiles::AddPath(const NativeChar* path) {
  Identity identity;
  if (IdentityOfPath(path, identity)) {
    files_.push_back({identity.volume, identity.index,
                      std::wstring(LastPathComponent(path))});
  }
}

bool OwnFiles::Holds(std::intptr_t, const NativeString& path,
                     std::size_t name_at, std::uint64_t) const {
  if (files_.empty()) return false;
  const std::wstring_view name = std::wstring_view(path).substr(name_at);
  bool namesake = false;
  for (const File& file : files_) {
    namesake = namesake || file.name.empty() || SameName(file.name, name);
  }
  Identity identity;
  if (!namesake || !IdentityOfPath(path.c_str(), identity)) return false;
  for (const File& file : files_) {
    if (file.device == identity.volume && file.inode == identity.index) {
      return true;
    }
  }
  return false;
}

std::optional<DirectoryIdentity> IdentityOfDirectory(const NativeChar* path) {
  Identity identity;
  if (!IdentityOfPath(path, identity, true)) return std::nullopt;
  return DirectoryIdentity{identity.volume, identity.index};
}

}  // namespace quickfp
