// What a walk is asked to leave out or to follow: --exclude, the run's own
// files, -L and -x.
#ifndef QUICKFP_WALK_RULES_H_
#define QUICKFP_WALK_RULES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "exclude_patterns.h"
#include "native_text.h"
#include "own_files.h"

namespace quickfp {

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

/// The error a walk reports for a link back into a directory it is in.
std::error_code LoopError();

/// The rules of one run's walks. They are only read while walks run, on
/// any thread.
struct WalkRules {
  const ExcludePatterns* excluded = nullptr;  ///< none when null or empty
  const OwnFiles* own_files = nullptr;        ///< none when null or empty
  bool follow_links = false;                  ///< -L
  bool one_file_system = false;               ///< -x

  /// True when an entry `path` of a walk, its part below the walk's root
  /// starting at `relative_at`, is left out by a pattern; `scratch` is the
  /// caller's, for the path's bytes.
  bool Excludes(NativeStringView path, std::size_t relative_at,
                bool is_directory, std::string& scratch) const;

  /// True when a walk must know each directory's identity.
  bool NeedIdentities() const { return follow_links || one_file_system; }
};

}  // namespace quickfp

#endif  // QUICKFP_WALK_RULES_H_
