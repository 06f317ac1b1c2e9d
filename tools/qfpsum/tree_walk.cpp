// The files below a directory, in the order qfpsum lists them.
#include "tree_walk.h"

#include <algorithm>
#include <filesystem>

#include "name_bytes.h"

namespace quickfp {

namespace {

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
  if (!stack_.empty()) root_length_ = stack_.back().prefix_length;
}

bool TreeWalk::LeftOut(const Directory& top, const NativeString& name,
                       std::size_t entry) {
  if (rules_ == nullptr) return false;
  const bool is_directory = top.entries.IsDirectory(entry);
  if (rules_->Excludes(name, root_length_, is_directory, scratch_)) {
    return true;
  }
  if (is_directory || rules_->own_files == nullptr ||
      rules_->own_files->empty()) {
    return false;
  }
  int error = 0;
  return rules_->own_files->Holds(folders_.Open(top.folder, error), name,
                                  top.prefix_length,
                                  top.entries.ListedNumber(entry));
}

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
    if (listed.entries.Size() == 0) return;
  }
  // Sorted by keys of their first bytes, which settle most comparisons
  // and move as plain numbers, where names would call memcmp and copy.
  const DirectoryEntries& entries = listed.entries;
  listed.order.reserve(entries.Size());
  for (std::size_t i = 0; i < entries.Size(); ++i) {
    listed.order.push_back(
        {NameOrderKey(entries.Name(i)), static_cast<std::uint32_t>(i)});
  }
  std::sort(listed.order.begin(), listed.order.end(),
            [&](const Ordered& a, const Ordered& b) {
              return a.key != b.key ? a.key < b.key
                                    : NameBefore(entries.Name(a.index),
                                                 entries.Name(b.index));
            });
  if (!EndsInSeparator(path_)) path_.push_back(kSeparator);
  listed.prefix_length = path_.size();
  stack_.push_back(std::move(listed));
}

bool TreeWalk::Next(FileRequest& file) {
  while (!stack_.empty()) {
    Directory& top = stack_.back();
    if (top.next == top.order.size()) {
      stack_.pop_back();
      if (!stack_.empty()) path_.resize(stack_.back().prefix_length);
      continue;
    }
    const std::size_t entry = top.order[top.next++].index;
    const NativeStringView name = top.entries.Name(entry);
    if (top.entries.IsDirectory(entry)) {
      path_.append(name);
      if (LeftOut(top, path_, entry)) {
        path_.resize(top.prefix_length);
        continue;
      }
      int error = 0;
      // A link followed leads out of the chain of folders opened by name.
      FolderRef folder =
          top.entries.IsLink(entry)
              ? folders_.OpenRoot(path_, error)
              : folders_.OpenChild(top.folder, NativeString(name),
                                   top.entries.Number(entry), error);
      Enter(std::move(folder), error);  // may move `top`
      if (!stack_.empty()) path_.resize(stack_.back().prefix_length);
      continue;
    }
    file.path.assign(path_).append(name);
    if (LeftOut(top, file.path, entry)) continue;
    file.folder = top.folder;
    file.name_at = path_.size();
    return true;
  }
  return false;
}

}  // namespace quickfp
