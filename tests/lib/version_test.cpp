// The version macros of the public headers against the project's version.
#include <gtest/gtest.h>
#include <quickfp/fingerprint.h>

#include <string>

namespace {

// Holds the version macros to one another and to the version the build passes in, so that a bump
// made in one place alone fails.
TEST(Version, TheStringSpellsTheNumbersAndTheProjectsVersion) {
  EXPECT_EQ(QUICKFP_VERSION_STRING,
            std::to_string(QUICKFP_VERSION_MAJOR) + "." +
                std::to_string(QUICKFP_VERSION_MINOR) + "." +
                std::to_string(QUICKFP_VERSION_PATCH));
  EXPECT_STREQ(QUICKFP_VERSION_STRING, QUICKFP_PROJECT_VERSION);
  // Two decimal digits each for minor and patch: 1.2.3 gives 10203.
  EXPECT_EQ(QUICKFP_VERSION_NUMBER, QUICKFP_VERSION_MAJOR * 10000 +
                                        QUICKFP_VERSION_MINOR * 100 +
                                        QUICKFP_VERSION_PATCH);
}

}  // namespace
