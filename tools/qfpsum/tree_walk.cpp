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

}  // namespace

TreeWalk::TreeWalk(NativeStringView root, FailureHandler failed,
                   const WalkRules* rules)
    : failed_(std::move(failed)), rules_(rules) {
  Enter(NativeString(root));
  if (!stack_.empty()) root_length_ = stack_.back().prefix.size();
}

void TreeWalk::Enter(NativeString directory) {
  Directory listed{{}, {}, {}, 0, {}};
  if (rules_ != nullptr && rules_->NeedIdentities()) {
    const std::optional<DirectoryIdentity> identity =
        IdentityOfDirectory(directory.c_str());
    if (identity) {
      listed.identity = *identity;
      if (stack_.empty()) root_device_ = identity->device;
      if (rules_->one_file_system && identity->device != root_device_) return;
      for (const Directory& above : stack_) {
        if (above.identity == *identity) {
          failed_(directory, LoopError());
          return;
        }
      }
    }
  }
  const std::error_code error =
      ListDirectory(directory.c_str(), listed.entries,
                    rules_ != nullptr && rules_->follow_links);
  if (error) {
    failed_(directory, error);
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
  listed.prefix = std::move(directory);
  if (!EndsInSeparator(listed.prefix)) listed.prefix.push_back(kSeparator);
  stack_.push_back(std::move(listed));
}

bool TreeWalk::Next(NativeString& file) {
  while (!stack_.empty()) {
    Directory& top = stack_.back();
    if (top.next == top.order.size()) {
      stack_.pop_back();
      continue;
    }
    const DirectoryEntry& entry = top.entries[top.order[top.next++].index];
    file.assign(top.prefix).append(entry.name);
    if (rules_ != nullptr &&
        (rules_->Excludes(file, root_length_, entry.is_directory, scratch_) ||
         (!entry.is_directory && rules_->own_files != nullptr &&
          rules_->own_files->Holds(-1, file, top.prefix.size(),
                                   entry.inode)))) {
      continue;
    }
    if (entry.is_directory) {
      Enter(file);  // may move `top`
      continue;
    }
    return true;
  }
  return false;
}

}  // namespace quickfp
