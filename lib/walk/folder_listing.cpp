// One folder of a walk listed, on whichever thread lists it.
#include "folder_listing.h"

#include <quickfp/name_bytes.h>

#include <algorithm>
#include <filesystem>

namespace quickfp {

namespace {

constexpr NativeChar kSeparator = std::filesystem::path::preferred_separator;

std::error_code SystemError(int code) { return {code, std::system_category()}; }

// True when the rules leave out entry `i` of `entries`, named `path`, its
// name from `name_at`, in the open folder `handle`.
bool LeftOut(const WalkPlace& place, const DirectoryEntries& entries,
             std::size_t i, std::intptr_t handle, const NativeString& path,
             std::size_t name_at, std::string& bytes) {
  const WalkRules& rules = *place.rules;
  const bool is_directory = entries.IsDirectory(i);
  if (rules.Excludes(path, place.root_length, is_directory, bytes)) {
    return true;
  }
  return !is_directory && rules.own_files != nullptr &&
         rules.own_files->Holds(handle, path, name_at, entries.ListedNumber(i));
}

}  // namespace

bool EndsInSeparator(NativeStringView name) {
  return !name.empty() &&
         (name.back() == kSeparator || name.back() == NativeChar('/'));
}

void EndWithSeparator(NativeString& path) {
  if (!EndsInSeparator(path)) path.push_back(kSeparator);
}

WalkPlace WalkPlace::Of(NativeStringView root, const WalkRules* rules) {
  WalkPlace place;
  place.rules = rules;
  place.root_length = root.size() + (EndsInSeparator(root) ? 0 : 1);
  return place;
}

void ListFolder(FolderChain& chain, const FolderToList& folder,
                const WalkPlace& place, FolderListing& listing,
                NativeString& scratch) {
  int error = 0;
  // A link followed leads out of the chain of folders opened by name.
  listing.folder = folder.parent ? chain.OpenChild(folder.parent, folder.name,
                                                   folder.number, error)
                                 : chain.OpenRoot(folder.path, error);
  if (!listing.folder) {
    listing.failure = SystemError(error);
    return;
  }
  const WalkRules* rules = place.rules;
  if (rules != nullptr && rules->one_file_system && !folder.root &&
      listing.folder.Id().device != place.root_device) {
    listing.folder = FolderRef();
    return;
  }
  const std::intptr_t handle = chain.Open(listing.folder, error);
  listing.failure =
      handle == FolderChain::kNoHandle
          ? SystemError(error)
          : ListDirectory(handle, listing.entries,
                          rules != nullptr && rules->follow_links);
  const DirectoryEntries& entries = listing.entries;
  const bool ruled =
      rules != nullptr &&
      ((rules->excluded != nullptr && !rules->excluded->empty()) ||
       (rules->own_files != nullptr && !rules->own_files->empty()));
  scratch.assign(folder.path);
  EndWithSeparator(scratch);
  const std::size_t name_at = scratch.size();
  std::string bytes;
  listing.order.reserve(entries.Size());
  for (std::size_t i = 0; i < entries.Size(); ++i) {
    if (ruled) {
      scratch.resize(name_at);
      scratch.append(entries.Name(i));
      if (LeftOut(place, entries, i, handle, scratch, name_at, bytes)) continue;
    }
    listing.order.push_back(
        {NameOrderKey(entries.Name(i)), static_cast<std::uint32_t>(i)});
  }
  // Sorted by keys of their first bytes, which settle most comparisons
  // and move as plain numbers, where names would call memcmp and copy.
  std::sort(listing.order.begin(), listing.order.end(),
            [&](const OrderedEntry& a, const OrderedEntry& b) {
              return a.key != b.key ? a.key < b.key
                                    : NameBefore(entries.Name(a.index),
                                                 entries.Name(b.index));
            });
}

}  // namespace quickfp
