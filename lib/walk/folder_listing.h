// One folder of a walk listed: opened by its name through a thread's own
// chain of folders, its entries read, the rules applied, sorted for the walk.
#ifndef QUICKFP_FOLDER_LISTING_H_
#define QUICKFP_FOLDER_LISTING_H_

#include <quickfp/folder.h>
#include <quickfp/native_text.h>
#include <quickfp/walk.h>

#include <cstdint>
#include <system_error>
#include <vector>

#include "directory_list.h"
#include "folder_chain.h"

namespace quickfp {

/// What a walk knows of every folder it lists, whichever thread lists it.
struct WalkPlace {
  const WalkRules* rules = nullptr;  ///< none when null
  std::size_t root_length = 0;       ///< of a name: the root and a separator
  std::uint64_t root_device = 0;     ///< for -x

  /// The place of a walk of `root` with `rules`, before its root is listed.
  static WalkPlace Of(NativeStringView root, const WalkRules* rules);
};

/// Folders a walk's own thread holds open: the deeper ones of its way down.
inline constexpr std::size_t kWalkHeldFolders = 16;

/// A folder to list: the root or a link followed (opened by its path), or
/// a folder by its name in `parent`, which must then be `number` where that
/// is not 0.
struct FolderToList {
  FolderRef parent;  ///< empty: opened by `path`
  NativeString name;
  std::uint64_t number = 0;
  NativeString path;  ///< the folder's name as the walk shows it
  bool root = false;  ///< the walk's root, which -x does not leave out
};

/// An entry's place in a walk's order.
struct OrderedEntry {
  std::uint64_t key;  ///< NameOrderKey of its name
  std::uint32_t index;
};

/// What listing one folder gave.
struct FolderListing {
  /// Empty when the folder is not walked: it could not be opened
  /// (`failure` says why) or -x leaves it out.
  FolderRef folder;
  /// Why it could not be opened, or why its listing was cut short.
  std::error_code failure;
  DirectoryEntries entries;
  /// The entries to walk, sorted: those the rules leave out are not there.
  std::vector<OrderedEntry> order;
};

/// Lists `folder` through `chain` (the calling thread's) for the walk of
/// `place`, into `listing`, which must be empty. `scratch` is the caller's.
/// Throws std::bad_alloc when memory runs out.
void ListFolder(FolderChain& chain, const FolderToList& folder,
                const WalkPlace& place, FolderListing& listing,
                NativeString& scratch);

/// True when the folder seen as `entered` is one of `way_down`, the folders
/// a walk is in (each giving its id through `id_of`): a loop. Both device
/// and number must match, as the roots of two file systems often share a
/// number (ext4's are all 2).
template <typename Range, typename IdOf>
bool LoopsBack(const FolderId& entered, const Range& way_down, IdOf id_of) {
  for (const auto& above : way_down) {
    if (id_of(above) == entered) return true;
  }
  return false;
}

/// True when `name` ends in a separator.
bool EndsInSeparator(NativeStringView name);

/// Ends `path` in the platform's separator, unless it ends in one.
void EndWithSeparator(NativeString& path);

}  // namespace quickfp

#endif  // QUICKFP_FOLDER_LISTING_H_
