// The files below a directory, in the order qfpsum lists them.
#include "tree_walk.h"

#include <algorithm>
#include <filesystem>

#include "output_text.h"

namespace quickfp {

namespace {

// Walks a tree depth first over a stack of sorted directory listings, giving one file path per
// call of Next. Enter lists a directory and pushes it; Next takes the top listing's next entry,
// enters it if it is a directory, and pops a listing once it is used up. A directory's files thus
// come at its own place among its siblings.
constexpr NativeChar kSeparator = std::filesystem::path::preferred_separator;

bool EndsInSeparator(NativeStringView name) {
  return !name.empty() &&
         (name.back() == kSeparator || name.back() == NativeChar('/'));
}

}  // namespace

TreeWalk::TreeWalk(NativeStringView root, FailureHandler failed)
    : failed_(std::move(failed)) {
  Enter(NativeString(root));
}

void TreeWalk::Enter(NativeString directory) {
  Directory listed{{}, {}, 0};
  const std::error_code error =
      ListDirectory(directory.c_str(), listed.entries);
  // A listing that failed partway still gives the entries it got.
  if (error) {
    failed_(directory, error);
    if (listed.entries.empty()) return;
  }
  std::sort(listed.entries.begin(), listed.entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) {
              return NameBefore(a.name, b.name);
            });
  listed.prefix = std::move(directory);
  if (!EndsInSeparator(listed.prefix)) listed.prefix.push_back(kSeparator);
  stack_.push_back(std::move(listed));
}

bool TreeWalk::Next(NativeString& file) {
  while (!stack_.empty()) {
    Directory& top = stack_.back();
    if (top.next == top.entries.size()) {
      stack_.pop_back();
      continue;
    }
    // The index moves on before Enter, whose push can leave `top` and `entry` dangling.
    const DirectoryEntry& entry = top.entries[top.next++];
    file.assign(top.prefix).append(entry.name);
    if (entry.is_directory) {
      Enter(file);  // may move `top`
      continue;
    }
    return true;
  }
  return false;
}

}  // namespace quickfp
