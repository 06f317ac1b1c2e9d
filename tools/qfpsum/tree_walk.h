// The files below a directory, in the order qfpsum lists them, the folders
// listed ahead on threads of their own where asked.
#ifndef QUICKFP_TREE_WALK_H_
#define QUICKFP_TREE_WALK_H_

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "file_request.h"
#include "folder.h"
#include "folder_chain.h"
#include "folder_listing.h"
#include "native_text.h"
#include "walk_rules.h"

namespace quickfp {

/// Walks a tree depth first, each directory's entries in byte order of their
/// names; a link is followed to a file but not into a directory, and entries
/// that are neither files nor directories (FIFOs, sockets, devices) are
/// passed over. Each directory is opened by its name in the directory it
/// was listed in, never through a link, and listed through what was opened:
/// a directory swapped for a link before it is listed is not entered, and
/// each file comes with the directory that listed it, to be opened there.
/// The walk holds a bounded number of descriptors, and memory in proportion
/// to its depth and its directories' entries, however deep the tree; the
/// folders listed ahead of it are bounded too, however wide.
class TreeWalk {
 public:
  /// Called with a directory that could not be read and the reason.
  using FailureHandler = std::function<void(NativeStringView, std::error_code)>;

  /// Threads that list folders ahead of a walk that feeds `jobs` workers:
  /// one for each six (none below six, so that a few jobs need no more
  /// threads than the walk's own), at most three.
  static unsigned HelpersFor(unsigned jobs);

  /// A walk of the directory `root`; its files are named `root`, the
  /// platform's separator unless `root` ends in one, and the names below.
  /// With `rules`, which must outlive the walk, it leaves out and follows
  /// what they say: a link to a directory it follows is opened by its path,
  /// as a root is, and one back into a directory the walk is in is a
  /// failure of LoopError(). With `helpers`, as many threads list the
  /// folders the walk comes to next while it hands on the names it has
  /// (fewer where not so many can start). Throws std::bad_alloc when memory
  /// runs out.
  TreeWalk(NativeStringView root, FailureHandler failed,
           const WalkRules* rules = nullptr, unsigned helpers = 0);
  /// Stops the helpers, once each has listed what it was listing.
  ~TreeWalk();
  TreeWalk(const TreeWalk&) = delete;
  TreeWalk& operator=(const TreeWalk&) = delete;

  /// Sets `file` to the next file: its name, and the directory it is in;
  /// false when the walk is done. Rethrows what a helper met in listing the
  /// folder it reaches (memory running out).
  bool Next(FileRequest& file);

  /// The helpers that started.
  [[nodiscard]] std::size_t Helpers() const { return helpers_.size(); }

 private:
  // Descriptors the walk's own thread holds: the deeper folders of its way
  // down; and each helper, which moves among the next few folders.
  static constexpr std::size_t kHeldFolders = 16;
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
  FolderChain folders_{kHeldFolders};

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
