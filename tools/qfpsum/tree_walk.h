// The files below a directory, in the order qfpsum lists them.
#ifndef QUICKFP_TREE_WALK_H_
#define QUICKFP_TREE_WALK_H_

#include <cstdint>
#include <functional>
#include <system_error>
#include <vector>

#include "directory_list.h"
#include "file_request.h"
#include "folder.h"
#include "folder_chain.h"
#include "native_text.h"
#include "walk_rules.h"

namespace quickfp {

/// Walks a tree depth first, each directory's entries in byte order of their
/// names; a link is followed to a file but not into a directory, and entries
/// that are neither files nor directories (FIFOs, sockets, devices) are
/// passed over. Each directory is read when the walk reaches it, opened by
/// its name in the directory it was listed in, never through a link, and
/// listed through what was opened: a directory swapped for a link during
/// the walk is not entered, and each file comes with the directory that
/// listed it, to be opened there. The walk holds a bounded number of
/// descriptors, and memory in proportion to its depth and its directories'
/// entries, however deep the tree.
class TreeWalk {
 public:
  /// Called with a directory that could not be read and the reason.
  using FailureHandler = std::function<void(NativeStringView, std::error_code)>;

  /// A walk of the directory `root`; its files are named `root`, the
  /// platform's separator unless `root` ends in one, and the names below.
  /// With `rules`, which must outlive the walk, it leaves out and follows
  /// what they say: a link to a directory it follows is opened by its path,
  /// as a root is, and one back into a directory the walk is in is a
  /// failure of LoopError().
  TreeWalk(NativeStringView root, FailureHandler failed,
           const WalkRules* rules = nullptr);

  /// Sets `file` to the next file: its name, and the directory it is in;
  /// false when the walk is done.
  bool Next(FileRequest& file);

 private:
  // Descriptors the walk holds: the deeper folders of its way down.
  static constexpr std::size_t kHeldFolders = 16;

  // An entry's place in the walk's order.
  struct Ordered {
    std::uint64_t key;  // NameOrderKey of its name
    std::uint32_t index;
  };
  struct Directory {
    FolderRef folder;
    std::size_t prefix_length;  // of path_: the directory's name, a separator
    std::vector<DirectoryEntry> entries;
    std::vector<Ordered> order;  // the entries, sorted
    std::size_t next = 0;        // into `order`
  };

  // Lists `folder`, named path_, and walks it next; `error` is why it could
  // not be opened, if it could not.
  void Enter(FolderRef folder, int error);

  // True when the rules leave out the entry named path_ (a directory) or
  // `file` below the directory `top`.
  bool LeftOut(const Directory& top, const NativeString& name,
               const DirectoryEntry& entry);

  FailureHandler failed_;
  const WalkRules* rules_;
  std::size_t root_length_ = 0;  // of a name: the root and a separator
  std::string scratch_;          // for the rules
  FolderChain folders_{kHeldFolders};
  NativeString path_;  // the deepest directory's name and a separator
  std::vector<Directory> stack_;
};

}  // namespace quickfp

#endif  // QUICKFP_TREE_WALK_H_
