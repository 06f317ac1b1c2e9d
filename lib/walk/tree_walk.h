// The state of a tree walk: its way down, and the folders its helpers list
// ahead of it.
#ifndef QUICKFP_TREE_WALK_H_
#define QUICKFP_TREE_WALK_H_

#include <quickfp/folder.h>
#include <quickfp/native_text.h>
#include <quickfp/walk.h>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "folder_chain.h"
#include "folder_listing.h"

namespace quickfp {

/// The state of a TreeWalk, as walk.h describes it.
class TreeWalk::Impl {
 public:
  Impl(NativeStringView root, FailureHandler failed, const WalkRules* rules,
       unsigned helpers);
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  bool Next(FileRequest& file);
  [[nodiscard]] std::size_t Helpers() const { return helpers_.size(); }

 private:
  // Descriptors each helper holds, which moves among the next few folders
  // (the walk's own thread holds kWalkHeldFolders).
  static constexpr std::size_t kHelperHeldFolders = 4;

  // A subfolder a helper took to list ahead of the walk.
  struct Ahead {
    std::uint32_t position;  // into its directory's order
    bool listed = false;
    FolderListing listing;
    std::exception_ptr failure;  // what stopped its listing
  };
  struct Directory {
    FolderRef folder;
    std::size_t prefix_length;  // of path_: the directory's name, a separator
    DirectoryEntries entries;
    std::vector<OrderedEntry> order;  // the entries walked, sorted
    std::size_t next = 0;             // into `order`
    // Guarded by mutex_: the position past the last subfolder taken to be
    // listed, and those taken that the walk has not come to, in order.
    std::size_t announced = 0;
    std::list<Ahead> ahead;
  };

  // Takes the listing of the subfolder at `position` in the deepest
  // directory from the helper that took it, waiting while it lists; false
  // when none took it, which no helper will then.
  bool TakeAhead(std::size_t position, FolderListing& listing);
  // Walks into the folder `listing` gave, named path_, next.
  void Enter(FolderListing& listing);
  // A helper's work: the next folders of the walk, until the walk ends.
  void Help();
  // Takes for a helper the next folder to list, if any may be listed now.
  bool TakeWork(FolderToList& folder, Ahead*& ahead);

  FailureHandler failed_;
  WalkPlace place_;
  NativeString scratch_;
  FolderChain folders_{kWalkHeldFolders};

  // The way down: the emitting thread changes these only under mutex_, and
  // helpers read them only under it.
  NativeString path_;  // the deepest directory's name and a separator
  std::vector<Directory> stack_;

  std::mutex mutex_;
  std::condition_variable work_;    // for the helpers
  std::condition_variable listed_;  // for the walk
  std::size_t folders_ahead_ = 0;   // Ahead that exist
  std::size_t names_ahead_ = 0;     // entries of those listed
  bool stopping_ = false;
  std::vector<std::thread> helpers_;  // last: they use all the rest
};

}  // namespace quickfp

#endif  // QUICKFP_TREE_WALK_H_
