// The open folders one thread holds on its way through a walk's tree, in its
// own table of descriptors.
#ifndef QUICKFP_FOLDER_CHAIN_H_
#define QUICKFP_FOLDER_CHAIN_H_

#include <quickfp/folder.h>
#include <quickfp/native_text.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quickfp {

/// Opens the folders of a walk for one thread. Invariants: every folder it
/// holds was reached from the root the walk was given by one name at a time
/// (never through a link) or by "..", and has the id the walk saw; the
/// held folders are one chain, each the parent of the next, the deepest
/// last, at most `most_held` of them, so a tree of any depth needs only so
/// many descriptors. Moving from one folder to another costs the steps
/// between them in the tree, which for the folders of a walk in its order
/// adds up to the size of the tree.
class FolderChain {
 public:
  static constexpr std::intptr_t kNoHandle = -1;

  explicit FolderChain(std::size_t most_held) : most_held_(most_held) {
    held_.reserve(most_held + 1);  // so that holding one more cannot fail
  }
  ~FolderChain() { Clear(); }
  FolderChain(const FolderChain&) = delete;
  FolderChain& operator=(const FolderChain&) = delete;

  /// The open handle of `folder`, valid until the next call; kNoHandle with
  /// the OS's code in `error` when the folder cannot be opened, or is not the
  /// one the walk listed any more (FolderChangedError()).
  std::intptr_t Open(const FolderRef& folder, int& error);

  /// Opens the folder at `path` as the root of a walk and holds it; empty,
  /// with `error` set, when it cannot.
  FolderRef OpenRoot(NativeString path, int& error);

  /// Opens the folder `name` in `parent` for a walk that lists it, and holds
  /// it; empty, with `error` set, when it cannot, or when `number` (the
  /// number its parent's listing gave it, 0 for none) is not its number.
  FolderRef OpenChild(const FolderRef& parent, NativeString name,
                      std::uint64_t number, int& error);

  /// The folders it asked the system to open so far: the cost of its moves.
  [[nodiscard]] std::size_t Opens() const { return opens_; }

 private:
  struct Held {
    FolderRef folder;
    std::intptr_t handle;
  };

  void Push(FolderRef folder, std::intptr_t handle);
  void PopDeepest();
  void Clear();
  // Replaces the one folder held by its parent; false where the system
  // cannot say which that is, or it is not the one the walk saw.
  bool Climb();
  // Opens `path`, a folder's ancestors from the deepest held (or the root)
  // down to the folder itself, last first.
  std::intptr_t Descend(std::vector<FolderRef>& path, int& error);

  std::size_t most_held_;
  std::vector<Held> held_;
  std::size_t opens_ = 0;
};

}  // namespace quickfp

#endif  // QUICKFP_FOLDER_CHAIN_H_
