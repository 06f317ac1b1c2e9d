// What a walk is asked to leave out or to follow: --exclude, the run's own
// files, -L and -x.
#include <quickfp/name_bytes.h>
#include <quickfp/walk.h>

#include <algorithm>
#include <type_traits>

namespace quickfp {

namespace {

class WalkCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "walk"; }
  std::string message(int) const override {
    return "file system loop detected, not walked";
  }
};

// Where a path's bytes are its text, with '/' between its components, the
// patterns take it as it is; else its UTF-8, its separators made '/'.
template <typename View>
bool ExcludesPath(const ExcludePatterns& patterns, View relative,
                  bool is_directory, std::string& scratch) {
  if constexpr (std::is_same_v<View, std::string_view>) {
    return patterns.Excludes(relative, is_directory);
  } else {
    scratch.clear();
    AppendOutputBytes(scratch, relative);
    std::replace(scratch.begin(), scratch.end(), '\\', '/');
    return patterns.Excludes(scratch, is_directory);
  }
}

}  // namespace

std::error_code LoopError() {
  static const WalkCategory kCategory;
  return {1, kCategory};
}

bool WalkRules::Excludes(NativeStringView path, std::size_t relative_at,
                         bool is_directory, std::string& scratch) const {
  if (excluded == nullptr || excluded->empty()) return false;
  return ExcludesPath(*excluded, path.substr(relative_at), is_directory,
                      scratch);
}

}  // namespace quickfp
