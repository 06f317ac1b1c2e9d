// The names --relative writes.
#include "relative_names.h"

#include <filesystem>

namespace quickfp {

namespace {

// Windows takes '/' and, after a drive, ':' as separators too.
constexpr bool kWindowsNames =
    std::filesystem::path::preferred_separator == NativeChar('\\');

bool IsSeparator(NativeChar c) {
  return c == NativeChar('/') ||
         (kWindowsNames && (c == NativeChar('\\') || c == NativeChar(':')));
}

}  // namespace

NativeStringView NameBelow(NativeStringView path, NativeStringView root) {
  if (!path.starts_with(root)) return path;
  path.remove_prefix(root.size());
  if (!path.empty() && IsSeparator(path.front()) &&
      (root.empty() || !IsSeparator(root.back()))) {
    path.remove_prefix(1);
  }
  return path;
}

NativeStringView LastComponent(NativeStringView name) {
  for (std::size_t at = name.size(); at > 0; --at) {
    // A name that ends in a separator is no file's: it fails as given.
    if (IsSeparator(name[at - 1])) {
      return at == name.size() ? name : name.substr(at);
    }
  }
  return name;
}

}  // namespace quickfp
