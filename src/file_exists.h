// The existence test for the path a report is asked for.
#ifndef QUICKFP_FILE_EXISTS_H_
#define QUICKFP_FILE_EXISTS_H_

#include <filesystem>

namespace quickfp {

/// True when `path` names an existing entry, links followed, that is not a
/// directory.
bool FileExists(const std::filesystem::path& path);

}  // namespace quickfp

#endif  // QUICKFP_FILE_EXISTS_H_
