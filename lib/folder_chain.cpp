// The open folders one thread holds on its way through a walk's tree.
#include "folder_chain.h"

#include <optional>

#include "folder_open.h"

namespace quickfp {

// Turns a folder reference into an open handle, moving the held chain only as far as it must. Open
// drops or climbs held folders until the deepest is the target or an ancestor, then Descend opens
// the names still missing below it. OpenRoot starts a chain and OpenChild extends it as a walk
// finds folders. Handles that are kept enter through Push or Climb, which close the ones they
// displace, so a handle returned earlier may not outlast the next call.
std::intptr_t FolderChain::Open(const FolderRef& folder, int& error) {
  if (!held_.empty() && held_.back().folder == folder) {
    return held_.back().handle;
  }
  // The folders to open, the target first; then the deepest held folder
  // that is the target or one of its ancestors, climbing where need be.
  std::vector<FolderRef> path;
  FolderRef at = folder;
  if (!held_.empty()) {
    while (at.Depth() > held_.back().folder.Depth()) {
      FolderRef parent = at.Parent();
      path.push_back(std::move(at));
      at = std::move(parent);
    }
    // Each round drops one held level or lifts `at` by one. With A/B/C held and A/D/E wanted, C
    // and E differ at equal depth, so `at` becomes D; C is popped, B differs from D, `at` becomes
    // A, B is popped and A matches, leaving D and E to open.
    for (;;) {
      const Held& deepest = held_.back();
      if (deepest.folder.Depth() > at.Depth()) {
        if (held_.size() > 1) {
          PopDeepest();
        } else if (!Climb()) {
          Clear();
          break;
        }
        continue;
      }
      if (deepest.folder == at) break;
      if (at.Depth() == 0) {  // a walk of another root
        Clear();
        break;
      }
      FolderRef parent = at.Parent();
      path.push_back(std::move(at));
      at = std::move(parent);
    }
  }
  if (held_.empty()) {
    // The partial path began below a folder that is no longer held, so it is rebuilt up to the
    // root, which Descend opens by its full path.
    path.clear();
    for (at = folder; at.Depth() != 0;) {
      FolderRef parent = at.Parent();
      path.push_back(std::move(at));
      at = std::move(parent);
    }
    path.push_back(std::move(at));
  }
  return Descend(path, error);
}

std::intptr_t FolderChain::Descend(std::vector<FolderRef>& path, int& error) {
  for (; !path.empty(); path.pop_back()) {
    const FolderRef& next = path.back();
    ++opens_;
    const std::optional<OpenedFolder> opened =
        held_.empty()
            ? OpenFolderAt(next.Name().c_str(), error)
            : OpenFolderIn(held_.back().handle, next.Name().c_str(), error);
    if (!opened) return kNoHandle;
    // A name may lead to another folder by now, which only the id shows. This handle never entered
    // the chain, so it is closed here; the levels above it stay held.
    if (opened->id != next.Id()) {
      CloseFolder(opened->handle);
      error = FolderChangedError();
      return kNoHandle;
    }
    Push(next, opened->handle);
  }
  return held_.back().handle;
}

FolderRef FolderChain::OpenRoot(NativeString path, int& error) {
  Clear();
  ++opens_;
  const std::optional<OpenedFolder> opened = OpenFolderAt(path.c_str(), error);
  if (!opened) return FolderRef();
  FolderRef root = FolderRef::Root(std::move(path), opened->id);
  Push(root, opened->handle);
  return root;
}

FolderRef FolderChain::OpenChild(const FolderRef& parent, NativeString name,
                                 std::uint64_t number, int& error) {
  const std::intptr_t handle = Open(parent, error);
  if (handle == kNoHandle) return FolderRef();
  ++opens_;
  const std::optional<OpenedFolder> opened =
      OpenFolderIn(handle, name.c_str(), error);
  if (!opened) return FolderRef();
  if (number != 0 && opened->id.number != number) {
    CloseFolder(opened->handle);
    error = FolderChangedError();
    return FolderRef();
  }
  FolderRef child = FolderRef::Child(parent, std::move(name), opened->id);
  Push(child, opened->handle);
  return child;
}

void FolderChain::Push(FolderRef folder, std::intptr_t handle) {
  held_.push_back({std::move(folder), handle});
  // The topmost folder goes, since the work is at the deep end and Climb can win it back. With a
  // limit of 3, pushing depth 3 closes depth 0 and keeps 1 to 3.
  if (held_.size() > most_held_) {
    CloseFolder(held_.front().handle);
    held_.erase(held_.begin());
  }
}

void FolderChain::PopDeepest() {
  CloseFolder(held_.back().handle);
  held_.pop_back();
}

void FolderChain::Clear() {
  while (!held_.empty()) PopDeepest();
}

bool FolderChain::Climb() {
  Held& only = held_.back();
  // Open climbs only from a folder deeper than `at`, so its depth is at least 1 and a parent
  // exists.
  FolderRef parent = only.folder.Parent();
  int error = 0;
  ++opens_;
  const std::optional<OpenedFolder> opened =
      OpenParentFolder(only.handle, error);
  if (!opened) return false;
  if (opened->id != parent.Id()) {
    CloseFolder(opened->handle);
    return false;
  }
  // The child is closed only now, because its parent is reached through it.
  CloseFolder(only.handle);
  only = {std::move(parent), opened->handle};
  return true;
}

}  // namespace quickfp
