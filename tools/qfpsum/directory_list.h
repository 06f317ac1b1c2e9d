// What a walk asks of the OS: the entries of one open directory, and whether
// a name is a directory.
#ifndef QUICKFP_DIRECTORY_LIST_H_
#define QUICKFP_DIRECTORY_LIST_H_

#include <cstdint>
#include <system_error>
#include <vector>

#include "native_text.h"

namespace quickfp {

/// One entry a walk takes from a directory.
struct DirectoryEntry {
  NativeString name;  ///< the name within the directory
  bool is_directory;  ///< walked into, not fingerprinted
  /// The file's number on its device as the listing saw it, where the
  /// listing gives one that opening it must match; 0 where it gives none.
  std::uint64_t number = 0;
  /// The file's number as the listing gave it even where opening need not
  /// match it (not for a link, whose number is its own); 0 for none.
  std::uint64_t listed_number = 0;
  /// A link to a directory, listed as one because links are followed.
  bool is_link = false;
};

/// Appends to `entries` the files and directories in the open directory
/// `folder` (as FolderChain holds it), listed through it, in no order: a
/// link counts as a file unless it leads to a directory, then it is passed
/// over, as is what is neither file nor directory (FIFOs, sockets,
/// devices). With `follow_links`, a link to a directory counts as a
/// directory. Returns the error that cut the listing short, if any.
std::error_code ListDirectory(std::intptr_t folder,
                              std::vector<DirectoryEntry>& entries,
                              bool follow_links = false);

/// True when the NUL-terminated `path` names a directory, or a link to one.
bool IsDirectory(const NativeChar* path);

}  // namespace quickfp

#endif  // QUICKFP_DIRECTORY_LIST_H_
