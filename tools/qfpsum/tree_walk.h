// The files below a directory, in the order qfpsum lists them.
#ifndef QUICKFP_TREE_WALK_H_
#define QUICKFP_TREE_WALK_H_

#include <cstdint>
#include <functional>
#include <system_error>
#include <vector>

#include "directory_list.h"
#include "native_text.h"
#include "walk_rules.h"

namespace quickfp {

/// Walks a tree depth first, each directory's entries in byte order of their
/// names; a link is followed to a file but not into a directory, and entries
/// that are neither files nor directories (FIFOs, sockets, devices) are
/// passed over. Each directory is read when the walk reaches it.
class TreeWalk {
 public:
  /// Called with a directory that could not be read and the reason.
  using FailureHandler = std::function<void(NativeStringView, std::error_code)>;

  /// A walk of the directory `root`; its files are named `root`, the
  /// platform's separator unless `root` ends in one, and the names below.
  /// With `rules`, which must outlive the walk, it leaves out and follows
  /// what they say: a link back into a directory the walk is in is a
  /// failure of LoopError().
  TreeWalk(NativeStringView root, FailureHandler failed,
           const WalkRules* rules = nullptr);

  /// Sets `file` to the next file; false when the walk is done.
  bool Next(NativeString& file);

 private:
  // An entry's place in the walk's order.
  struct Ordered {
    std::uint64_t key;  // NameOrderKey of its name
    std::uint32_t index;
  };
  struct Directory {
    NativeString prefix;  // the directory's name and a separator
    std::vector<DirectoryEntry> entries;
    std::vector<Ordered> order;  // the entries, sorted
    std::size_t next = 0;        // into `order`
    DirectoryIdentity identity;  // when the rules need it
  };

  void Enter(NativeString directory);

  FailureHandler failed_;
  const WalkRules* rules_;
  std::size_t root_length_ = 0;  // of a name: the root and a separator
  std::uint64_t root_device_ = 0;
  std::string scratch_;  // for the rules
  std::vector<Directory> stack_;
};

}  // namespace quickfp

#endif  // QUICKFP_TREE_WALK_H_
