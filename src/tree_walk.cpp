// The files below a directory, in the order qfpsum lists them.
#include "tree_walk.h"

#include <algorithm>

#include "output_text.h"

namespace quickfp {

namespace fs = std::filesystem;

TreeWalk::TreeWalk(const fs::path& root, FailureHandler failed)
    : failed_(std::move(failed)) {
  Enter(root);
}

void TreeWalk::Enter(const fs::path& directory) {
  std::error_code error;
  fs::directory_iterator entries(directory, error);
  Directory listed{directory, {}, 0};
  for (; !error && entries != fs::directory_iterator();
       entries.increment(error)) {
    const fs::directory_entry& entry = *entries;
    std::error_code ignored;
    bool is_directory = false;
    if (entry.is_symlink(ignored)) {
      // A link to a directory is not followed; a broken one is a file that
      // cannot be read.
      if (fs::is_directory(entry.status(ignored))) continue;
    } else if (entry.is_directory(ignored)) {
      is_directory = true;
    } else if (!entry.is_regular_file(ignored)) {
      continue;
    }
    listed.entries.push_back({entry.path().filename().native(), is_directory});
  }
  if (error) {
    failed_(directory, error);
    if (listed.entries.empty()) return;
  }
  std::sort(listed.entries.begin(), listed.entries.end(),
            [](const Entry& a, const Entry& b) {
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
    const Entry& entry = top.entries[top.next++];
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
