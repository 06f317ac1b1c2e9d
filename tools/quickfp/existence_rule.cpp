// The existence test as Windows answers it.
#include "existence_rule.h"

namespace quickfp {

bool ExistsByWindowsRule(ExistenceQueries& queries) {
  std::uint32_t error = 0;
  const std::optional<std::uint32_t> attributes = queries.Attributes(error);
  if (!attributes) {
    if (error == kErrorFileNotFound || error == kErrorPathNotFound ||
        error == kErrorInvalidName) {
      return false;
    }
    // Access denied, for one: the directory may still list the entry.
    const std::optional<std::uint32_t> found = queries.SearchedAttributes();
    return found && (*found & kAttributeDirectory) == 0;
  }
  if ((*attributes & kAttributeDirectory) != 0) return false;
  if ((*attributes & kAttributeReparsePoint) == 0) return true;
  const std::uint32_t open_error = queries.OpenForReading();
  return open_error == 0 || open_error == kErrorSharingViolation;
}

}  // namespace quickfp
