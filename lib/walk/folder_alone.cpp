// One folder of a walk listed alone, by the code and the rules of the walk.
#include <quickfp/walk.h>

#include "folder_chain.h"
#include "folder_listing.h"

namespace quickfp {

namespace {

void AppendComponent(NativeString& path, NativeStringView name) {
  EndWithSeparator(path);
  path.append(name);
}

}  // namespace

ListedFolder ListFolder(const FolderOfWalk& folder, const WalkRules* rules) {
  const bool is_root = folder.base.empty() && folder.names.empty();
  FolderToList to_list;
  to_list.path = folder.base.empty() ? folder.root : folder.base;
  to_list.root = is_root;
  // As many as a walk's own thread holds: the way down from `base` may be
  // deeper than any path the system takes.
  FolderChain chain(kWalkHeldFolders);
  ListedFolder listed;
  if (!folder.names.empty()) {
    // The folders above it, each opened in the one before it, never
    // through a link; the last of them its parent.
    int error = 0;
    FolderRef parent = chain.OpenRoot(to_list.path, error);
    for (std::size_t i = 0; parent && i + 1 < folder.names.size(); ++i) {
      AppendComponent(to_list.path, folder.names[i]);
      parent = chain.OpenChild(parent, folder.names[i], 0, error);
    }
    AppendComponent(to_list.path, folder.names.back());
    if (!parent) {
      listed.failure = {error, std::system_category()};
      return listed;
    }
    to_list.parent = std::move(parent);
    to_list.name = folder.names.back();
    to_list.number = folder.number;
  }
  WalkPlace place = WalkPlace::Of(folder.root, rules);
  place.root_device = folder.root_device;
  FolderListing listing;
  NativeString scratch;
  ListFolder(chain, to_list, place, listing, scratch);
  listed.failure = listing.failure;
  if (!listing.folder) return listed;
  // The way down: the folders above `base`, and those from it to the parent.
  std::vector<FolderId> way_down = folder.way_down;
  const auto above_base = static_cast<std::ptrdiff_t>(way_down.size());
  for (FolderRef at = to_list.parent; at; at = at.Parent()) {
    way_down.insert(way_down.begin() + above_base, at.Id());
  }
  if (rules != nullptr &&
      LoopsBack(listing.folder.Id(), way_down,
                [](const FolderId& above) { return above; })) {
    listed.failure = LoopError();
    return listed;
  }
  for (FolderRef at = listing.folder; at; at = at.Parent()) {
    listed.ids.insert(listed.ids.begin(), at.Id());
  }
  listed.folder = std::move(listing.folder);
  const DirectoryEntries& entries = listing.entries;
  listed.entries.reserve(listing.order.size());
  for (const OrderedEntry& entry : listing.order) {
    const std::size_t i = entry.index;
    listed.entries.push_back({NativeString(entries.Name(i)),
                              entries.IsDirectory(i), entries.IsLink(i),
                              entries.Number(i)});
  }
  return listed;
}

}  // namespace quickfp
