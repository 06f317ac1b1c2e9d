// The files below a directory, in the order qfpsum lists them.
#include "tree_walk.h"

#include <algorithm>
#include <filesystem>

#include "name_bytes.h"

namespace quickfp {

namespace {

// Walks a directory tree depth first and hands out one file per call of Next, names sorted within
// each directory. The constructor enters the root; Next takes entries from the top of stack_,
// enters subdirectories through Enter and pops a directory when its entries run out. All of them
// share path_, which between steps holds the top directory's path with its separator, so each
// change to the stack needs path_ cut to match. Failures go to failed_ and the walk goes on.
constexpr NativeChar kSeparator = std::filesystem::path::preferred_separator;

bool EndsInSeparator(NativeStringView name) {
  return !name.empty() &&
         (name.back() == kSeparator || name.back() == NativeChar('/'));
}

std::error_code SystemError(int code) { return {code, std::system_category()}; }

}  // namespace

TreeWalk::TreeWalk(NativeStringView root, FailureHandler failed,
                   const WalkRules* rules)
    : failed_(std::move(failed)), rules_(rules), path_(root) {
  int error = 0;
  FolderRef folder = folders_.OpenRoot(path_, error);
  Enter(std::move(folder), error);
  // A root that could not be entered leaves the stack empty, so the first Next returns false. For
  // the root "src" the length is 4, that of "src/".
  if (!stack_.empty()) root_length_ = stack_.back().prefix_length;
}

bool TreeWalk::LeftOut(const Directory& top, const NativeString& name,
                       const DirectoryEntry& entry) {
  if (rules_ == nullptr) return false;
  if (rules_->Excludes(name, root_length_, entry.is_directory, scratch_)) {
    return true;
  }
  // Only files are compared with the run's own, and the folder is opened for that only when there
  // are some to compare.
  if (entry.is_directory || rules_->own_files == nullptr ||
      rules_->own_files->empty()) {
    return false;
  }
  int error = 0;
  return rules_->own_files->Holds(folders_.Open(top.folder, error), name,
                                  top.prefix_length, entry.listed_number);
}

// Expects path_ to name the folder already, for the messages and for the prefix. Pushes one
// directory, or leaves the stack as it was.
void TreeWalk::Enter(FolderRef folder, int error) {
  if (!folder) {
    failed_(path_, SystemError(error));
    return;
  }
  if (rules_ != nullptr && !stack_.empty()) {
    const FolderId id = folder.Id();
    if (rules_->one_file_system &&
        id.device != stack_.front().folder.Id().device) {
      return;
    }
    // Only the folders open above are compared, which is enough to stop an endless walk; a folder
    // reached by two separate branches is listed twice.
    for (const Directory& above : stack_) {
      if (above.folder.Id() == id) {
        failed_(path_, LoopError());
        return;
      }
    }
  }
  Directory listed{std::move(folder), 0, {}, {}, 0};
  const std::intptr_t handle = folders_.Open(listed.folder, error);
  const std::error_code listing_error =
      handle == FolderChain::kNoHandle
          ? SystemError(error)
          : ListDirectory(handle, listed.entries,
                          rules_ != nullptr && rules_->follow_links);
  if (listing_error) {
    failed_(path_, listing_error);
    // A listing that failed partway is reported, yet the entries it did get are still walked.
    if (listed.entries.empty()) return;
  }
  // Sorted by keys of their first bytes, which settle most comparisons
  // and move as plain numbers, where names would call memcmp and copy.
  const std::vector<DirectoryEntry>& entries = listed.entries;
  listed.order.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    listed.order.push_back(
        {NameOrderKey(entries[i].name), static_cast<std::uint32_t>(i)});
  }
  std::sort(listed.order.begin(), listed.order.end(),
            [&](const Ordered& a, const Ordered& b) {
              return a.key != b.key ? a.key < b.key
                                    : NameBefore(entries[a.index].name,
                                                 entries[b.index].name);
            });
  // A root of "/" keeps its one separator and gets a prefix length of 1.
  if (!EndsInSeparator(path_)) path_.push_back(kSeparator);
  listed.prefix_length = path_.size();
  stack_.push_back(std::move(listed));
}

bool TreeWalk::Next(FileRequest& file) {
  while (!stack_.empty()) {
    Directory& top = stack_.back();
    if (top.next == top.order.size()) {
      stack_.pop_back();
      // Back from "a/b/" to its parent, path_ is cut from 4 bytes to the 2 of "a/".
      if (!stack_.empty()) path_.resize(stack_.back().prefix_length);
      continue;
    }
    // next moves on before the entry is handled, so a directory left out or refused is not met
    // again, and the walk resumes behind it.
    const DirectoryEntry& entry = top.entries[top.order[top.next++].index];
    if (entry.is_directory) {
      path_.append(entry.name);
      if (LeftOut(top, path_, entry)) {
        path_.resize(top.prefix_length);
        continue;
      }
      int error = 0;
      // A link followed leads out of the chain of folders opened by name.
      FolderRef folder =
          entry.is_link
              ? folders_.OpenRoot(path_, error)
              : folders_.OpenChild(top.folder, entry.name, entry.number, error);
      Enter(std::move(folder), error);  // may move `top`
      // Reads the stack afresh, as top may be stale. If Enter pushed the folder this changes
      // nothing; if it refused, the child's name is cut off again.
      if (!stack_.empty()) path_.resize(stack_.back().prefix_length);
      continue;
    }
    file.path.assign(path_).append(entry.name);
    if (LeftOut(top, file.path, entry)) continue;
    file.folder = top.folder;
    // The offset of the entry's own name in file.path: 4 for "src/x.c".
    file.name_at = path_.size();
    return true;
  }
  return false;
}

}  // namespace quickfp
