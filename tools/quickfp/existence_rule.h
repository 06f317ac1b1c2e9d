// The existence test as Windows answers it: attributes, a directory search
// where they cannot be read, and an open of a link that is no directory.
#ifndef QUICKFP_EXISTENCE_RULE_H_
#define QUICKFP_EXISTENCE_RULE_H_

#include <cstdint>
#include <optional>

namespace quickfp {

/// Windows' codes and attribute bits that the rule reads.
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorSharingViolation = 32;
inline constexpr std::uint32_t kErrorInvalidName = 123;
inline constexpr std::uint32_t kAttributeDirectory = 0x10;
inline constexpr std::uint32_t kAttributeReparsePoint = 0x400;

/// The file system's answers about one path, asked only when the rule needs
/// them.
class ExistenceQueries {
 public:
  virtual ~ExistenceQueries() = default;
  /// The entry's attributes, or nothing with the error code in `error`.
  virtual std::optional<std::uint32_t> Attributes(std::uint32_t& error) = 0;
  /// The attributes of the entry a directory search finds, or nothing.
  virtual std::optional<std::uint32_t> SearchedAttributes() = 0;
  /// Opens the path, links followed, for reading with read sharing, and
  /// closes it again: 0, or the error code of the failed open.
  virtual std::uint32_t OpenForReading() = 0;
};

/// True when the path names an existing entry that is not a directory: one
/// whose attributes cannot be read exists only when a directory search finds
/// it and it is no directory (unless the error said it does not exist); a
/// directory, or a link to one, does not; another link exists when it opens,
/// or is only held by another process.
bool ExistsByWindowsRule(ExistenceQueries& queries);

}  // namespace quickfp

#endif  // QUICKFP_EXISTENCE_RULE_H_
