// The 128-byte output buffer: when it writes, and how a failed write surfaces.
#include "output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exceptions.h"

namespace quickfp {
namespace {

// Runs TextOutput against a sink in memory that keeps each successful write as its own string, so
// the tests see where the output was cut as well as its bytes. A fault set with FailWith comes
// back from Write, and TextOutput holds it until the next Check throws it.
class FakeSink final : public OutputSink {
 public:
  explicit FakeSink(OutputKind kind) : kind_(kind) {}
  OutputKind Kind() override { return kind_; }
  std::optional<OutputFault> Write(std::string_view bytes) override {
    // The fault stays set, so each later write fails too, and a failed write leaves nothing in
    // `writes`.
    if (fault_) return fault_;
    writes.emplace_back(bytes);
    return std::nullopt;
  }
  void FailWith(int code, std::string message) {
    fault_ = OutputFault{code, std::move(message)};
  }
  std::vector<std::string> writes;

 private:
  OutputKind kind_;
  std::optional<OutputFault> fault_;
};

TEST(TextOutput, AFileOrPipeGetsOneWriteAtTheEnd) {
  FakeSink sink(OutputKind::kStream);
  TextOutput out(sink);
  out.WriteLine("123");
  out.Check();
  out.WriteLine("45");
  out.Check();
  // The two lines take 5 and 4 bytes with their line ends, far below the 128 that force a write.
  EXPECT_TRUE(sink.writes.empty());
  out.Flush();
  out.Check();
  EXPECT_EQ(sink.writes, std::vector<std::string>{"123\r\n45\r\n"});
}

TEST(TextOutput, AConsoleGetsOneWritePerLine) {
  FakeSink sink(OutputKind::kConsole);
  TextOutput out(sink);
  out.WriteLine("");
  out.WriteLine("0");
  out.Flush();
  EXPECT_EQ(sink.writes, (std::vector<std::string>{"\r\n", "0\r\n"}));
}

TEST(TextOutput, AFullBufferIsWrittenOut) {
  FakeSink sink(OutputKind::kStream);
  TextOutput out(sink);
  const std::string line(200, 'x');
  out.WriteLine(line);
  // 200 characters and the line end make 202 bytes: 128 go out at once, 74 wait for the flush.
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], std::string(TextOutput::kBufferSize, 'x'));
  out.Flush();
  ASSERT_EQ(sink.writes.size(), 2u);
  EXPECT_EQ(sink.writes[1], std::string(200 - 128, 'x') + "\r\n");
}

TEST(TextOutput, NoHandleFailsTheFirstWriteWith105) {
  FakeSink sink(OutputKind::kNone);
  TextOutput out(sink);
  out.WriteLine("123");
  try {
    out.Check();
    FAIL() << "no EInOutError";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.ErrorCode(), 105);
    EXPECT_EQ(error.Message(), "I/O error 105");
    EXPECT_STREQ(error.ClassName(), "EInOutError");
  }
  // No fault was set, so a call of Write would have left an entry here.
  EXPECT_TRUE(sink.writes.empty());
}

TEST(TextOutput, AConsoleFaultIsRaisedByTheCheckAfterTheLine) {
  FakeSink sink(OutputKind::kConsole);
  TextOutput out(sink);
  sink.FailWith(232, "I/O error 232");
  out.WriteLine("123");
  EXPECT_THROW(out.Check(), EInOutError);
  // Raised once; what failed is not written again by a later flush.
  EXPECT_NO_THROW(out.Check());
  // The sink still fails, so a second attempt at the old bytes would make the next Check throw.
  out.Flush();
  EXPECT_NO_THROW(out.Check());
}

TEST(TextOutput, AStreamFaultAtTheEndIsRaised) {
  FakeSink sink(OutputKind::kStream);
  TextOutput out(sink);
  out.WriteLine("1");
  out.WriteLine("2");
  out.Check();
  sink.FailWith(101, "Disk full");
  out.Flush();
  EXPECT_THROW(out.Check(), EInOutError);
}

}  // namespace
}  // namespace quickfp
