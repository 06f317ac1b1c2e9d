// The 128-byte output buffer: when it writes, and where a failed write is
// raised.
#include "line_output.h"

#include <gtest/gtest.h>
#include <quickfp/exceptions.h>

#include <string>
#include <vector>

namespace quickfp {
namespace {

// Records every write; fails every write from the `fail_from`-th (from 1) on.
class FakeSink final : public OutputSink {
 public:
  explicit FakeSink(OutputKind kind, std::size_t fail_from = 0)
      : kind_(kind), fail_from_(fail_from) {}
  OutputKind Kind() override { return kind_; }
  std::optional<MessageText> Write(std::string_view bytes) override {
    writes.emplace_back(bytes);
    if (fail_from_ != 0 && writes.size() >= fail_from_) {
      return InOutErrorMessage(232);
    }
    return std::nullopt;
  }
  std::vector<std::string> writes;

 private:
  OutputKind kind_;
  std::size_t fail_from_;
};

// The message of the EInOutError that `action` raises, or "none".
template <class Action>
std::string Raised(Action action) {
  try {
    action();
  } catch (const EInOutError& error) {
    return std::string(error.Message());
  }
  return "none";
}

TEST(TextOutput, AFileOrPipeGetsOneWriteAtTheEnd) {
  FakeSink sink(OutputKind::kStream);
  TextOutput out(sink);
  out.WriteLine("123");
  out.WriteLine("45");
  EXPECT_TRUE(sink.writes.empty());
  out.Flush();
  EXPECT_EQ(sink.writes, std::vector<std::string>{"123\r\n45\r\n"});
  out.Flush();  // nothing left: nothing written again
  EXPECT_EQ(sink.writes.size(), 1u);
}

TEST(TextOutput, AConsoleGetsOneWritePerLine) {
  FakeSink sink(OutputKind::kConsole);
  TextOutput out(sink);
  out.WriteLine("");
  EXPECT_EQ(sink.writes, std::vector<std::string>{"\r\n"});
  out.WriteLine("0");
  out.Flush();
  EXPECT_EQ(sink.writes, (std::vector<std::string>{"\r\n", "0\r\n"}));
}

TEST(TextOutput, NoHandleFailsTheFirstWriteWith105) {
  FakeSink sink(OutputKind::kNone);
  TextOutput out(sink);
  EXPECT_EQ(Raised([&] { out.WriteLine("123"); }), "I/O error 105");
  EXPECT_TRUE(sink.writes.empty());
}

TEST(TextOutput, AConsoleFaultIsRaisedByTheLineThatFailed) {
  for (std::size_t failing : {1u, 2u}) {
    SCOPED_TRACE(failing);
    FakeSink sink(OutputKind::kConsole, failing);
    TextOutput out(sink);
    EXPECT_EQ(Raised([&] { out.WriteLine("1"); }),
              failing == 1 ? "I/O error 232" : "none");
    if (failing == 1) continue;  // the run ends with the first line
    EXPECT_EQ(Raised([&] { out.WriteLine("2"); }), "I/O error 232");
    // What failed is not written again by the last-chance flush.
    out.FlushQuietly();
    EXPECT_EQ(sink.writes.size(), 2u);
  }
}

TEST(TextOutput, AStreamFaultIsRaisedByTheFlushAtTheEnd) {
  FakeSink sink(OutputKind::kStream, 1);
  TextOutput out(sink);
  EXPECT_EQ(Raised([&] {
              out.WriteLine("1");
              out.WriteLine("2");
            }),
            "none");
  EXPECT_EQ(Raised([&] { out.Flush(); }), "I/O error 232");
  out.FlushQuietly();
  EXPECT_EQ(sink.writes, std::vector<std::string>{"1\r\n2\r\n"});
}

TEST(TextOutput, TheLastChanceFlushWritesWhatIsHeldAndNeverThrows) {
  FakeSink sink(OutputKind::kStream, 1);
  TextOutput out(sink);
  out.WriteLine("1");
  EXPECT_NO_THROW(out.FlushQuietly());
  EXPECT_EQ(sink.writes, std::vector<std::string>{"1\r\n"});
}

}  // namespace
}  // namespace quickfp
