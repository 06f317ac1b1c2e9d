// The files a run writes or reads for itself, which its walks never list:
// standard output when it is a regular file, and an audit's saved list.
#ifndef QUICKFP_OWN_FILES_H_
#define QUICKFP_OWN_FILES_H_

#include <quickfp/native_text.h>

#include <cstdint>
#include <vector>

namespace quickfp {

/// A set of files known by identity (device and inode; on Windows the
/// volume's serial number and the file's index), so that another name of
/// one, a hard link or a link to it, is known too.
class OwnFiles {
 public:
  /// Adds standard output, when it is a regular file.
  void AddStandardOutput();
  /// Adds the file the NUL-terminated `path` names, when it is a regular one.
  void AddPath(const NativeChar* path);

  /// Adds the file of `device` and `inode`, as the OS gives them.
  void AddIdentity(std::uint64_t device, std::uint64_t inode) {
    files_.push_back({device, inode, {}});
  }

  /// True when the set is empty: no name is then one of its files.
  // Named as the standard containers name theirs.
  // NOLINTNEXTLINE(readability-identifier-naming)
  bool empty() const { return files_.empty(); }

  /// True when the file of `device` and `inode` is one of the set: both
  /// must match, as files of two file systems may share an inode number.
  bool HoldsIdentity(std::uint64_t device, std::uint64_t inode) const {
    for (const File& file : files_) {
      if (file.device == device && file.inode == inode) return true;
    }
    return false;
  }

  /// True when the file `path`, whose name starts at `name_at` in the open
  /// directory `folder` (-1 for none), is one of the set; `inode` is the
  /// directory's word for it (0 when it gives none), which settles most
  /// names without a call to the OS.
  bool Holds(std::intptr_t folder, const NativeString& path,
             std::size_t name_at, std::uint64_t inode) const;

 private:
  struct File {
    std::uint64_t device;
    std::uint64_t inode;
    NativeString name;  // its last component, where the OS gives it
  };
  std::vector<File> files_;
};

}  // namespace quickfp

#endif  // QUICKFP_OWN_FILES_H_
