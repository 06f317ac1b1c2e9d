// What a walk asks of the OS on Linux: getdents64(2) on the folder's own
// descriptor, whose entries carry their type, and a stat(2) only for a link
// or where the file system gives none.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "walk/directory_list.h"

namespace quickfp {

namespace {

// Bytes of entries read at once.
constexpr std::size_t kBlockBytes = std::size_t{32} << 10;

std::error_code SystemError(int code) { return {code, std::system_category()}; }

}  // namespace

std::error_code ListDirectory(std::intptr_t folder, DirectoryEntries& entries,
                              bool follow_links) {
  const int fd = static_cast<int>(folder);
  // The entries come in blocks; the folder's own descriptor is read, so
  // that nothing but the walk's chain holds it. The block is the listing's
  // own: one of each thread's, in a static program, would be zeroed in the
  // stack of every thread it starts, the batch's 1024 included.
  const auto block = std::make_unique_for_overwrite<char[]>(kBlockBytes);
  for (;;) {
    const ssize_t got = ::getdents64(fd, block.get(), kBlockBytes);
    if (got < 0) return SystemError(errno);
    if (got == 0) return {};
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(block.get() + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
        continue;
      }
      unsigned char type = entry->d_type;
      struct stat st {};
      if (type == DT_UNKNOWN &&
          ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        type = S_ISDIR(st.st_mode)   ? DT_DIR
               : S_ISREG(st.st_mode) ? DT_REG
               : S_ISLNK(st.st_mode) ? DT_LNK
                                     : DT_UNKNOWN;
      }
      const bool is_link = type == DT_LNK;
      if (is_link) {
        // A link to a directory is not followed, unless asked; a broken
        // one is a file that cannot be read.
        const bool to_directory =
            ::fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        if (to_directory && !follow_links) continue;
        type = to_directory ? DT_DIR : DT_REG;
      }
      if (type != DT_REG && type != DT_DIR) continue;
      // No number is given a folder to match when it is opened: d_ino is
      // not the opened folder's st_ino at a mount point (a bind mount on
      // the same device too), a btrfs subvolume, FUSE without use_ino, nor
      // overlayfs across file systems without xino, and each mismatch would
      // drop a whole subtree. A folder renamed into the place meanwhile is
      // still opened by name, never through a link, and its identity is
      // kept and checked at every later open. A file's number is its own,
      // a link's is not its target's.
      entries.Add(name, type == DT_DIR, 0,
                  is_link || type == DT_DIR ? 0 : entry->d_ino,
                  is_link && type == DT_DIR);
    }
  }
}

bool IsDirectory(const NativeChar* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace quickfp
