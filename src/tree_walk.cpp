// The files below a directory, in the order qfpsum lists them.
#include "tree_walk.h"

#include <algorithm>

#include "directory_list.h"
#include "output_text.h"

namespace quickfp {

namespace fs = std::filesystem;

TreeWalk::TreeWalk(const fs::path& root, FailureHandler failed)
    : failed_(std::move(failed)) {
  Enter(root);
}

void TreeWalk::Enter(const fs::path& directory) {
  Directory listed{directory, {}, 0};
  const std::error_code error = ListDirectory(directory, listed.entries);
  if (error) {
    failed_(directory, error);
    if (listed.entries.empty()) return;
  }
  std::sort(listed.entries.begin(), listed.entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) {
              return NameBefore(a.name, b.name);
            });
  stack_.push_back(std::move(listed));
}

bool TreeWalk::Next(fs::path& file) {
  while (!stack_.empty()) {
    Directory& top = stack_.back();
    if (top.next == top.entries.size()) {
      stack_.pop_back();
      continue;
    }
    const DirectoryEntry& entry = top.entries[top.next++];
    fs::path path = top.path / entry.name;
    if (entry.is_directory) {
      Enter(path);  // may move `top`
      continue;
    }
    file = std::move(path);
    return true;
  }
  return false;
}

}  // namespace quickfp
