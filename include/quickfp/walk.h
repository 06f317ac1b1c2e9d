// The walk of a directory tree, as qfpsum -r walks it: its files in byte
// order of their names, depth first, each file with the folder that listed
// it so that a batch (batch.h) opens it there; and one folder listed alone,
// with the same code and rules, for a walk split among tasks.
#ifndef QUICKFP_WALK_H_
#define QUICKFP_WALK_H_

#include <quickfp/batch.h>
#include <quickfp/exclude_patterns.h>
#include <quickfp/folder.h>
#include <quickfp/native_text.h>
#include <quickfp/own_files.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace quickfp {

/// What a walk is asked to leave out or to follow. They are only read while
/// walks run, on any thread, and must outlive the walks given them.
struct WalkRules {
  const ExcludePatterns* excluded = nullptr;  ///< none when null or empty
  const OwnFiles* own_files = nullptr;        ///< none when null or empty
  bool follow_links = false;                  ///< into folders, loops detected
  bool one_file_system = false;  ///< leave out folders of other devices

  /// True when an entry `path` of a walk, its part below the walk's root
  /// starting at `relative_at`, is left out by a pattern; `scratch` is the
  /// caller's, for the path's bytes.
  bool Excludes(NativeStringView path, std::size_t relative_at,
                bool is_directory, std::string& scratch) const;
};

/// The error a walk reports for a link back into a directory it is in.
std::error_code LoopError();

/// True when the NUL-terminated `path` names a directory, or a link to one.
bool IsDirectory(const NativeChar* path);

/// A directory's identity: its device and inode (on Windows its volume's
/// serial number and its index).
struct DirectoryIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const DirectoryIdentity&,
                         const DirectoryIdentity&) = default;
};

/// The identity of the directory the NUL-terminated `path` names, links
/// followed; nothing when it cannot be had.
std::optional<DirectoryIdentity> IdentityOfDirectory(const NativeChar* path);

/// True when `a` comes before `b` in a walk's order: byte order of their
/// bytes (UTF-8 on Windows).
bool NameBefore(NativeStringView a, NativeStringView b);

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

  /// Threads that list folders ahead of a walk that feeds a batch of `jobs`
  /// threads in all, taken from them: one for each eight, at most three,
  /// and none below eight, where the walk's own thread lists faster than
  /// the files are done; always fewer than `jobs`.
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
  [[nodiscard]] std::size_t Helpers() const;

 private:
  class Impl;  // lib/walk/tree_walk.h
  std::unique_ptr<Impl> impl_;
};

/// A folder of a walk to list on its own, as a task of a walk split among
/// many lists it: reached from `base` (the walk's root, or a link to a
/// folder the walk follows, opened by its path) one name of `names` at a
/// time, never through a link.
struct FolderOfWalk {
  NativeString root;  ///< the walk's root, as its files' names begin
  NativeString base;  ///< where `names` begin; empty for `root`
  std::vector<NativeString> names;  ///< below `base`, one folder each
  /// The number the parent's listing gave the last of `names` (0 for none):
  /// a folder of another number is not the one listed.
  std::uint64_t number = 0;
  /// The folders above `base`, from the root (the ids of the listings of
  /// the folders a followed link is in), for the loops of followed links.
  std::vector<FolderId> way_down;
  /// The root's device, for one_file_system; 0 while the root is listed.
  std::uint64_t root_device = 0;
};

/// One entry of a folder listed alone.
struct ListedEntry {
  NativeString name;         ///< in the folder
  bool is_folder = false;    ///< walked into, else fingerprinted
  bool is_link = false;      ///< a link to a folder, followed by its path
  std::uint64_t number = 0;  ///< what listing it next must find, or 0
};

/// A folder listed alone: its entries in the walk's order, the rules
/// applied; or why it is not walked.
struct ListedFolder {
  /// For the FileRequests of its files; empty when the folder is not
  /// walked: it could not be opened, is a loop, or is on another device.
  FolderRef folder;
  /// Why it could not be opened or is a loop (LoopError()), or why its
  /// listing was cut short (its entries are then those read).
  std::error_code failure;
  /// The ids of the folders from `base` (or the root) down to it; empty
  /// when it is not walked.
  std::vector<FolderId> ids;
  std::vector<ListedEntry> entries;
};

/// Lists `folder` as TreeWalk with `rules` (null for none) lists it there:
/// the same entries in the same order, the same failures. Throws only
/// std::bad_alloc.
ListedFolder ListFolder(const FolderOfWalk& folder, const WalkRules* rules);

}  // namespace quickfp

#endif  // QUICKFP_WALK_H_
