// A folder a walk listed (walk.h): what a reader needs to open the files the
// walk found in it relative to that very folder, on a thread of its own.
#ifndef QUICKFP_FOLDER_H_
#define QUICKFP_FOLDER_H_

#include <quickfp/native_text.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace quickfp {

/// What tells one folder from another while both exist: the device and the
/// file's number on it (st_dev and st_ino, or the volume's serial number
/// and the file index).
struct FolderId {
  std::uint64_t device = 0;
  std::uint64_t number = 0;
  friend bool operator==(const FolderId&, const FolderId&) = default;
};

/// A shared, immutable reference to a folder of a walk: the walk's root
/// (by the path it was given) or a folder in its parent (by its name),
/// with the id the walk saw when it listed it. It holds no descriptor, so
/// any thread may copy or drop it; the last one frees it, and a deep chain
/// of parents is freed without recursion.
class FolderRef {
 public:
  FolderRef() = default;
  /// The root of a walk, at `path`, seen as `id`.
  static FolderRef Root(NativeString path, FolderId id);
  /// The folder `name` in `parent`, seen as `id`.
  static FolderRef Child(const FolderRef& parent, NativeString name,
                         FolderId id);

  FolderRef(const FolderRef& other) noexcept : node_(other.node_) { Hold(); }
  FolderRef(FolderRef&& other) noexcept
      : node_(std::exchange(other.node_, nullptr)) {}
  FolderRef& operator=(FolderRef other) noexcept {
    std::swap(node_, other.node_);
    return *this;
  }
  ~FolderRef() { Release(node_); }

  explicit operator bool() const { return node_ != nullptr; }
  /// The same folder object (not only the same id).
  friend bool operator==(const FolderRef& a, const FolderRef& b) {
    return a.node_ == b.node_;
  }

  /// The parent; empty for the root.
  [[nodiscard]] FolderRef Parent() const;
  /// The name in the parent, or the root's path.
  [[nodiscard]] const NativeString& Name() const { return node_->name; }
  [[nodiscard]] FolderId Id() const { return node_->id; }
  /// 0 for the root.
  [[nodiscard]] std::uint32_t Depth() const { return node_->depth; }

  /// The folders of all walks alive now, in every thread: a walk keeps
  /// those of its way down and of the files in flight, not all it listed.
  static std::size_t Alive() { return alive_.load(std::memory_order_relaxed); }

 private:
  struct Node {
    std::atomic<std::uint32_t> references{1};
    std::uint32_t depth = 0;
    Node* parent = nullptr;  // holds a reference
    NativeString name;
    FolderId id;
  };

  explicit FolderRef(Node* node) : node_(node) {}
  void Hold() const {
    if (node_ != nullptr) {
      node_->references.fetch_add(1, std::memory_order_relaxed);
    }
  }
  static void Release(Node* node) noexcept;

  static std::atomic<std::size_t> alive_;

  Node* node_ = nullptr;
};

}  // namespace quickfp

#endif  // QUICKFP_FOLDER_H_
