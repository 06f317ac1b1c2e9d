// A folder a walk listed, shared by the walk and the readers.
#include <quickfp/folder.h>

namespace quickfp {

std::atomic<std::size_t> FolderRef::alive_{0};

FolderRef FolderRef::Root(NativeString path, FolderId id) {
  FolderRef root(new Node{{1}, 0, nullptr, std::move(path), id});
  alive_.fetch_add(1, std::memory_order_relaxed);
  return root;
}

FolderRef FolderRef::Child(const FolderRef& parent, NativeString name,
                           FolderId id) {
  auto* node =
      new Node{{1}, parent.Depth() + 1, parent.node_, std::move(name), id};
  parent.Hold();
  alive_.fetch_add(1, std::memory_order_relaxed);
  return FolderRef(node);
}

FolderRef FolderRef::Parent() const {
  FolderRef parent(node_->parent);
  parent.Hold();
  return parent;
}

void FolderRef::Release(Node* node) noexcept {
  // A loop, not the destructors' recursion: a walk may be 100,000 deep.
  while (node != nullptr &&
         node->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    Node* parent = node->parent;
    delete node;
    alive_.fetch_sub(1, std::memory_order_relaxed);
    node = parent;
  }
}

}  // namespace quickfp
