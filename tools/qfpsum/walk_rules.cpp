// What a walk is asked to leave out or to follow: --exclude, the run's own
// files, -L and -x.
#include "walk_rules.h"

#include <algorithm>
#include <type_traits>

#include "name_bytes.h"

namespace quickfp {

namespace {

class WalkCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "walk"; }
  std::string message(int) const override {
    return "file system loop detected, not walked";
  }
};

}  // namespace

std::error_code LoopError() {
  static const WalkCategory kCategory;
  return {1, kCategory};
}

bool WalkRules::Excludes(NativeStringView path, std::size_t relative_at,
                         bool is_directory, std::string& scratch) const {
  if (excluded == nullptr || excluded->empty()) return false;
  if constexpr (std::is_same_v<NativeStringView, std::string_view>) {
    // The path's bytes are its text, with '/' between its components.
    (void)scratch;
    return excluded->Excludes(path.substr(relative_at), is_directory);
  } else {
    scratch.clear();
    AppendOutputBytes(scratch, path.substr(relative_at));
    std::replace(scratch.begin(), scratch.end(), '\\', '/');
    return excluded->Excludes(scratch, is_directory);
  }
}

}  // namespace quickfp
