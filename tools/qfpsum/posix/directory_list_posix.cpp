// What a walk asks of the OS on POSIX: readdir(3), whose entries carry their
// type, and a stat(2) only for a link or where the file system gives none.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "directory_list.h"

namespace quickfp {

namespace {

std::error_code SystemError(int code) { return {code, std::system_category()}; }

// Closes a listing however its walk ends, memory running out included.
struct CloseListing {
  void operator()(DIR* listing) const { ::closedir(listing); }
};

}  // namespace

std::error_code ListDirectory(const NativeChar* directory,
                              std::vector<DirectoryEntry>& entries) {
  const std::unique_ptr<DIR, CloseListing> owned(::opendir(directory));
  DIR* listing = owned.get();
  if (listing == nullptr) return SystemError(errno);
  const int fd = ::dirfd(listing);
  std::error_code error;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr) {
      if (errno != 0) error = SystemError(errno);
      break;
    }
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    unsigned char type = entry->d_type;
    struct stat st {};
    if (type == DT_UNKNOWN &&
        ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      type = S_ISDIR(st.st_mode)   ? DT_DIR
             : S_ISREG(st.st_mode) ? DT_REG
             : S_ISLNK(st.st_mode) ? DT_LNK
                                   : DT_UNKNOWN;
    }
    if (type == DT_LNK) {
      // A link to a directory is not followed; a broken one is a file that
      // cannot be read.
      if (::fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode)) continue;
      type = DT_REG;
    }
    if (type != DT_REG && type != DT_DIR) continue;
    entries.push_back({name, type == DT_DIR});
  }
  return error;
}

bool IsDirectory(const NativeChar* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace quickfp
