// The folders of a walk on POSIX: openat(2) with O_NOFOLLOW | O_DIRECTORY,
// and "..", each checked by fstat(2).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "folder_open.h"

namespace quickfp {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

std::optional<OpenedFolder> Opened(int fd, int& error) {
  if (fd < 0) {
    error = errno;
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = errno;
    ::close(fd);
    return std::nullopt;
  }
  return OpenedFolder{fd,
                      {static_cast<std::uint64_t>(st.st_dev),
                       static_cast<std::uint64_t>(st.st_ino)}};
}

}  // namespace

std::optional<OpenedFolder> OpenFolderAt(const NativeChar* path, int& error) {
  return Opened(::open(path, kFolderFlags), error);
}

std::optional<OpenedFolder> OpenFolderIn(std::intptr_t parent,
                                         const NativeChar* name, int& error) {
  return Opened(
      ::openat(static_cast<int>(parent), name, kFolderFlags | O_NOFOLLOW),
      error);
}

std::optional<OpenedFolder> OpenParentFolder(std::intptr_t folder, int& error) {
  return Opened(
      ::openat(static_cast<int>(folder), "..", kFolderFlags | O_NOFOLLOW),
      error);
}

void CloseFolder(std::intptr_t handle) { ::close(static_cast<int>(handle)); }

// As fts(3) and find(1) have it: the folder is not there any more.
int FolderChangedError() { return ENOENT; }

}  // namespace quickfp
