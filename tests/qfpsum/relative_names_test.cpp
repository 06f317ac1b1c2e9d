// The names --relative writes, from the path a walk gives and its root.
#include "relative_names.h"

#include <gtest/gtest.h>

#include <string>

#include "name_bytes.h"

namespace quickfp {
namespace {

std::string Below(const std::string& path, const std::string& root) {
  const NativeString native_path = ToNative(path);
  const NativeString native_root = ToNative(root);
  return OutputBytes(NameBelow(native_path, native_root));
}

std::string Last(const std::string& name) {
  const NativeString native = ToNative(name);
  return OutputBytes(LastComponent(native));
}

TEST(RelativeNamesTest, AWalkedNameLosesItsRootAndTheSeparatorAfterIt) {
  struct Case {
    std::string path, root, below;
  };
  const Case cases[] = {
      {"tree/sub/f", "tree", "sub/f"},
      {"tree/sub/f", "tree/", "sub/f"},  // the walk adds no separator
      {"/a/tree/f", "/a/tree", "f"},
      {"./f", ".", "f"},
      {"/etc", "/", "etc"},
      {"../x/f", "..", "x/f"},
      {"tree//f", "tree/", "/f"},  // only what the walk added goes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Below(c.path, c.root), c.below) << c.path << " in " << c.root;
  }
}

TEST(RelativeNamesTest, AFileNotWalkedIsWrittenByItsLastComponent) {
  struct Case {
    std::string name, last;
  };
  const Case cases[] = {
      {"f", "f"},    {"sub/f", "f"}, {"/a/tree/f", "f"},
      {"../f", "f"}, {"-", "-"},     {"dir/", "dir/"},  // fails as given
  };
  for (const Case& c : cases) EXPECT_EQ(Last(c.name), c.last) << c.name;
}

}  // namespace
}  // namespace quickfp
