// The folders of a walk on Windows: each opened relative to its parent's
// handle with FILE_OPEN_REPARSE_POINT, a reparse point (a link, a junction)
// refused, and known by its volume and file index.
#include <windows.h>
#include <winternl.h>

#include "folder_open.h"
#include "open_relative_windows.h"
#include "open_windows.h"

namespace quickfp {

namespace {

// "The create operation stopped after reaching a symbolic link"
// (ERROR_STOPPED_ON_SYMLINK, which mingw-w64's headers lack).
constexpr DWORD kErrorStoppedOnSymlink = 681;

// A folder the walk holds may still be renamed or removed, as a listing by
// name lets it be.
constexpr ULONG kFolderSharing =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Takes the id of the open folder `handle`; refuses what is no folder or a
// reparse point, closing it.
std::optional<OpenedFolder> Opened(HANDLE handle, DWORD code, bool refuse_links,
                                   int& error) {
  if (handle == INVALID_HANDLE_VALUE) {
    error = static_cast<int>(code);
    return std::nullopt;
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (!::GetFileInformationByHandle(handle, &information)) {
    error = static_cast<int>(::GetLastError());
    ::CloseHandle(handle);
    return std::nullopt;
  }
  const DWORD attributes = information.dwFileAttributes;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (refuse_links && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)) {
    error = (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0
                ? ERROR_DIRECTORY
                : kErrorStoppedOnSymlink;
    ::CloseHandle(handle);
    return std::nullopt;
  }
  return OpenedFolder{reinterpret_cast<std::intptr_t>(handle),
                      {information.dwVolumeSerialNumber,
                       (std::uint64_t{information.nFileIndexHigh} << 32) |
                           information.nFileIndexLow}};
}

}  // namespace

std::optional<OpenedFolder> OpenFolderAt(const NativeChar* path, int& error) {
  std::wstring storage;
  HANDLE handle = ::CreateFileW(LongPath(path, storage),
                                FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                kFolderSharing, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  return Opened(handle, ::GetLastError(), false, error);
}

std::optional<OpenedFolder> OpenFolderIn(std::intptr_t parent,
                                         const NativeChar* name, int& error) {
  DWORD code = 0;
  HANDLE handle =
      OpenRelative(reinterpret_cast<HANDLE>(parent), name,
                   FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, kFolderSharing,
                   FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT |
                       FILE_OPEN_FOR_BACKUP_INTENT,
                   code);
  return Opened(handle, code, true, error);
}

// A name relative to a handle cannot be "..": the chain opens the folder
// again from the root.
std::optional<OpenedFolder> OpenParentFolder(std::intptr_t /*folder*/,
                                             int& error) {
  error = ERROR_NOT_SUPPORTED;
  return std::nullopt;
}

void CloseFolder(std::intptr_t handle) {
  ::CloseHandle(reinterpret_cast<HANDLE>(handle));
}

int FolderChangedError() { return ERROR_PATH_NOT_FOUND; }

}  // namespace quickfp
