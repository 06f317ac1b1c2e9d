// The run's own files, and the identity of directories, on POSIX: by
// device and inode.
#include <fcntl.h>
#include <quickfp/own_files.h>
#include <quickfp/walk.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quickfp {

namespace {

bool IsRegular(const struct stat& st) { return S_ISREG(st.st_mode); }

}  // namespace

void OwnFiles::AddStandardOutput() {
  struct stat st {};
  if (::fstat(STDOUT_FILENO, &st) == 0 && IsRegular(st)) {
    AddIdentity(st.st_dev, st.st_ino);
  }
}

void OwnFiles::AddPath(const NativeChar* path) {
  struct stat st {};
  if (::stat(path, &st) == 0 && IsRegular(st)) {
    AddIdentity(st.st_dev, st.st_ino);
  }
}

bool OwnFiles::Holds(std::intptr_t folder, const NativeString& path,
                     std::size_t name_at, std::uint64_t inode) const {
  if (files_.empty()) return false;
  // A directory's inode number is the file's, but for a link or a mount.
  bool maybe = inode == 0;
  for (const File& file : files_) maybe = maybe || file.inode == inode;
  if (!maybe) return false;
  struct stat st {};
  const int at = folder >= 0 ? static_cast<int>(folder) : AT_FDCWD;
  const char* name = folder >= 0 ? path.c_str() + name_at : path.c_str();
  return ::fstatat(at, name, &st, 0) == 0 &&
         HoldsIdentity(st.st_dev, st.st_ino);
}

std::optional<DirectoryIdentity> IdentityOfDirectory(const NativeChar* path) {
  struct stat st {};
  if (::stat(path, &st) != 0) return std::nullopt;
  return DirectoryIdentity{st.st_dev, st.st_ino};
}

}  // namespace quickfp
