// The records of a list: split as they stream in, whatever the reads give,
// and never held past their limit.
#include <gtest/gtest.h>
#include <quickfp/record_reader.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quickfp {
namespace {

// A stream of `bytes` given in reads of at most `step` bytes, failing with
// `error` at its end when that is not 0.
ReadBytes Stream(const std::string& bytes, std::size_t step, int error = 0) {
  return [bytes, step, error, at = std::size_t{0}](
             char* buffer, std::size_t count,
             int& fault) mutable -> std::optional<std::size_t> {
    if (at == bytes.size() && error != 0) {
      fault = error;
      return std::nullopt;
    }
    const std::size_t n = std::min({count, step, bytes.size() - at});
    std::copy_n(bytes.data() + at, n, buffer);
    at += n;
    return n;
  };
}

struct Record {
  std::string bytes;
  bool cut;
  bool operator==(const Record&) const = default;
};

std::vector<Record> ReadAll(RecordReader& reader, int& error) {
  std::vector<Record> records;
  std::string record;
  while (reader.Next(record, error)) records.push_back({record, reader.Cut()});
  return records;
}

std::vector<Record> ReadAll(const std::string& bytes, std::size_t step,
                            std::size_t limit, char separator = '\n') {
  RecordReader reader(Stream(bytes, step), separator, limit);
  int error = 0;
  std::vector<Record> records = ReadAll(reader, error);
  EXPECT_EQ(error, 0);
  return records;
}

TEST(RecordReader, SplitsAtTheSeparatorWhateverTheReadsGive) {
  const std::vector<Record> expected = {
      {"a", false}, {"", false}, {"bc", false}, {"last", false}};
  for (std::size_t step : {1, 2, 3, 7, 65536}) {
    EXPECT_EQ(ReadAll("a\n\nbc\nlast", step, 100), expected) << step;
    EXPECT_EQ(ReadAll("a\n\nbc\nlast\n", step, 100), expected) << step;
  }
  EXPECT_EQ(ReadAll(std::string("x\0y\n", 4), 2, 100, '\0'),
            (std::vector<Record>{{"x", false}, {"y\n", false}}));
  EXPECT_EQ(ReadAll("", 1, 100), std::vector<Record>{});
}

TEST(RecordReader, ReadsRecordsAcrossItsBufferWhole) {
  // Records that straddle each refill of the buffer, in a stream many
  // buffers long.
  std::string bytes;
  std::vector<Record> expected;
  for (std::size_t i = 0; bytes.size() < 4 * RecordReader::kBufferSize; ++i) {
    std::string record(1 + (i * 7919) % 5000, static_cast<char>('a' + i % 26));
    bytes += record + '\n';
    expected.push_back({record, false});
  }
  EXPECT_EQ(ReadAll(bytes, RecordReader::kBufferSize, 5000), expected);
  EXPECT_EQ(ReadAll(bytes, 4093, 5000), expected);
}

TEST(RecordReader, HoldsNoMoreOfARecordThanItsLimit) {
  const std::string bytes = std::string(10, 'x') + "\nshort\n" +
                            std::string(3 * RecordReader::kBufferSize, 'y') +
                            "\n" + std::string(5, 'z');
  for (std::size_t step : {3, 4096, 65536}) {
    EXPECT_EQ(ReadAll(bytes, step, 5), (std::vector<Record>{{"xxxxx", true},
                                                            {"short", false},
                                                            {"yyyyy", true},
                                                            {"zzzzz", false}}))
        << step;
  }
  // A record exactly as long as the limit is whole.
  EXPECT_EQ(ReadAll("abc\nabcd", 1, 3),
            (std::vector<Record>{{"abc", false}, {"abc", true}}));
}

TEST(RecordReader, StopsAtAReadThatFails) {
  RecordReader reader(Stream("a\nb\npart", 3, 5), '\n', 100);
  int error = 0;
  EXPECT_EQ(ReadAll(reader, error),
            (std::vector<Record>{{"a", false}, {"b", false}}));
  EXPECT_EQ(error, 5);
}

}  // namespace
}  // namespace quickfp
