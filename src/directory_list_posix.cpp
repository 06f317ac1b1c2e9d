// What a walk asks of the OS on POSIX: std::filesystem's directory entries.
#include "directory_list.h"

namespace quickfp {

namespace fs = std::filesystem;

std::error_code ListDirectory(const fs::path& directory,
                              std::vector<DirectoryEntry>& entries) {
  std::error_code error;
  fs::directory_iterator listing(directory, error);
  for (; !error && listing != fs::directory_iterator();
       listing.increment(error)) {
    const fs::directory_entry& entry = *listing;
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
    entries.push_back({entry.path().filename().native(), is_directory});
  }
  return error;
}

bool IsDirectory(const fs::path& path) {
  std::error_code ignored;
  return fs::is_directory(path, ignored);
}

}  // namespace quickfp
