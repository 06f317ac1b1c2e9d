// The one-at-a-time reader: a file is opened and read when it starts, so
// that what may run out of memory (a borrowed window, the folders on the way
// to the file) fails its start, which the batch carries to the caller, and
// never its finish, which runs where nothing catches.
#include "file_reader.h"

#include <gtest/gtest.h>
#include <quickfp/fingerprint.h>

#include <filesystem>
#include <optional>

#include "file_fixture_posix.h"
#include "file_request.h"

namespace quickfp {
namespace {

using testing_support::PositionBytes;
using testing_support::ScratchDirectory;

TEST(OneAtATimeReader, ReadsTheFileWhenItStarts) {
  ScratchDirectory dir{std::filesystem::temp_directory_path()};
  const std::string bytes = PositionBytes(40000, 9);
  const std::string expected = FingerprintText(SumWindow(std::span(
      reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
  for (const bool borrow : {false, true}) {
    SCOPED_TRACE(borrow ? "a borrowed window" : "a window of its own");
    const std::filesystem::path path = dir.File("started", bytes);
    OneAtATimeReader reader(borrow);
    FileRequest request;
    request.path = path.native();
    reader.Start(request, 5);
    // Gone before the finish: the finish gives what the start read.
    std::filesystem::remove(path);
    ASSERT_TRUE(reader.HasFinished());
    std::optional<FinishedRead> got;
    std::string fingerprint;
    reader.Finish([&](const FinishedRead& finished) {
      got = finished;
      fingerprint = FingerprintText(SumWindow(finished.window));
    });
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->tag, 5u);
    EXPECT_EQ(got->read.status, FileStatus::kOk);
    EXPECT_EQ(got->read.size, 40000);
    EXPECT_EQ(fingerprint, expected);
    EXPECT_FALSE(reader.Busy());
  }
}

}  // namespace
}  // namespace quickfp
