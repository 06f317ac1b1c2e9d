// What a walk is asked to leave out or to follow: --exclude, the run's own
// files, -L and -x.
#include "walk_rules.h"

#include <algorithm>
#include <filesystem>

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
  static const WalkCategory category;
  return {1, category};
}

bool WalkRules::Excludes(NativeStringView path, std::size_t relative_at,
                         bool is_directory, std::string& scratch) const {
  if (excluded == nullptr || excluded->empty()) return false;
  scratch.clear();
  AppendOutputBytes(scratch, path.substr(relative_at));
  if constexpr (std::filesystem::path::preferred_separator != '/') {
    std::replace(scratch.begin(), scratch.end(),
                 static_cast<char>(std::filesystem::path::preferred_separator),
                 '/');
  }
  return excluded->Excludes(scratch, is_directory);
}

}  // namespace quickfp
