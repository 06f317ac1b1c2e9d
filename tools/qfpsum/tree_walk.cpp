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

TreeWalk::TreeWalk(NativeStringView root, FailureHandler failed)
    : failed_(std::move(failed)), path_(root) {
  int error = 0;
  FolderRef folder = folders_.OpenRoot(path_, error);
  Enter(std::move(folder), error);
}

void TreeWalk::Enter(FolderRef folder, int error) {
  if (!folder) {
    failed_(path_, SystemError(error));
    return;
  }
  Directory listed{std::move(folder), 0, {}, {}, 0};
  const std::intptr_t handle = folders_.Open(listed.folder, error);
  const std::error_code listing_error =
      handle == FolderChain::kNoHandle ? SystemError(error)
                                       : ListDirectory(handle, listed.entries);
  if (listing_error) {
    failed_(path_, listing_error);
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
    const DirectoryEntry& entry = top.entries[top.order[top.next++].index];
    if (entry.is_directory) {
      path_.append(entry.name);
      int error = 0;
      FolderRef folder =
          folders_.OpenChild(top.folder, entry.name, entry.number, error);
      Enter(std::move(folder), error);  // may move `top`
      if (!stack_.empty()) path_.resize(stack_.back().prefix_length);
      continue;
    }
    file.path.assign(path_).append(entry.name);
    file.folder = top.folder;
    file.name_at = path_.size();
    return true;
  }
  return false;
}

}  // namespace quickfp
