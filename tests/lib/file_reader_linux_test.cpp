// The Linux reader: a window read partly from the page cache and the rest
// through the ring, a file that shrinks between its size and its read, a
// file replaced between its start and its open, what is no regular file,
// files opened in their folders while the reader's chain moves on, many
// files read into few windows and cached full ones into one, more files in
// flight while reads wait for the disk, and the standard streams a worker's own
// table of files keeps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <quickfp/fingerprint.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "file_fixture_posix.h"
#include "file_reader.h"
#include "file_request.h"
#include "file_table.h"

namespace quickfp {
namespace {

using testing_support::DropFromPageCache;
using testing_support::PositionBytes;
using testing_support::ScratchDirectory;

std::string Fingerprint(const std::string& bytes) {
  return FingerprintText(
      SumWindow(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                          std::min(bytes.size(), SampleWindow))));
}

// Reads one file with a reader that keeps files in flight, and gives what
// came of it.
struct ReadOutcome {
  WindowRead read;
  std::string fingerprint;
};

// Files made, each of its own bytes, and the requests to read them.
struct MadeFiles {
  std::vector<std::string> contents;
  std::vector<FileRequest> requests;
};

class FileReaderTest : public testing::Test {
 protected:
  void SetUp() override {
    if (QUICKFP_TESTS_WRAPPED != 0) {
      // valgrind sees no byte that the kernel writes through the ring.
      GTEST_SKIP() << "the reads through the ring are the kernel's";
    }
  }

  // On the disk of the build, where the page cache can drop a file's pages
  // (a temporary folder may be tmpfs).
  ScratchDirectory dir_{std::filesystem::current_path()};
  std::unique_ptr<FileReader> reader_ = FileReader::Create(1);

  // Starts `path`, calls `between`, and finishes it.
  template <typename Between>
  ReadOutcome Read(const std::filesystem::path& path, const Between& between) {
    std::optional<ReadOutcome> outcome;
    FileRequest request;
    request.path = path.native();
    reader_->Start(request, 7);
    between();
    while (reader_->Busy()) {
      reader_->Finish([&](const FinishedRead& finished) {
        EXPECT_EQ(finished.tag, 7u);
        outcome = ReadOutcome{finished.read,
                              FingerprintText(SumWindow(finished.window))};
      });
    }
    EXPECT_TRUE(outcome.has_value());
    return outcome.value_or(ReadOutcome{});
  }

  // `count` files of `bytes` bytes, a whole window each by default, each
  // of its own bytes.
  MadeFiles MakeFiles(int count, std::size_t bytes = 40000) {
    MadeFiles made;
    for (int i = 0; i < count; ++i) {
      made.contents.push_back(PositionBytes(bytes, static_cast<unsigned>(i)));
      FileRequest request;
      request.path = dir_.File(std::to_string(bytes) + "-" + std::to_string(i),
                               made.contents.back())
                         .native();
      made.requests.push_back(request);
    }
    return made;
  }

  // Read, on a thread of its own: a read that waits for ever fails the test
  // here, and `unblock` then lets it end.
  template <typename Between, typename Unblock>
  ReadOutcome ReadWithin(const std::filesystem::path& path,
                         const Between& between, const Unblock& unblock) {
    auto outcome =
        std::async(std::launch::async, [&] { return Read(path, between); });
    if (outcome.wait_for(std::chrono::seconds(30)) !=
        std::future_status::ready) {
      ADD_FAILURE() << "the read never ended";
      unblock();
    }
    return outcome.get();
  }
};

TEST_F(FileReaderTest, ReadsTheRestOfAPartlyCachedWindowAtItsOffset) {
  for (const off_t cached : {0, 4096, 8192, 28672}) {
    SCOPED_TRACE(cached);
    const std::string bytes = PositionBytes(40000, 3);
    const std::filesystem::path path = dir_.File("partly", bytes);
    ASSERT_TRUE(DropFromPageCache(path, cached))
        << "this file system keeps every page in the cache";
    const ReadOutcome outcome = Read(path, [] {});
    EXPECT_EQ(outcome.read.status, FileStatus::kOk);
    EXPECT_EQ(outcome.read.size, 40000);
    EXPECT_EQ(outcome.read.length, SampleWindow);
    EXPECT_EQ(outcome.fingerprint,
              FingerprintText(SumWindow(
                  std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                            bytes.size()))));
  }
}

// The state of the thread `tid` of this process, as /proc shows it: 'S'
// while it sleeps, waiting for an event.
char ThreadState(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t end = line.rfind(')');
  return end == std::string::npos || end + 2 >= line.size() ? '?'
                                                            : line[end + 2];
}

// True when this process has the file at `path` open.
bool OpenHere(const std::filesystem::path& path) {
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(fd.path(), error) == path) return true;
  }
  return false;
}

TEST_F(FileReaderTest, TakesAFileThatShrankAfterItsSizeAsShort) {
  if (QUICKFP_TESTS_RING == 0) {
    GTEST_SKIP() << "without a ring a file is sized and read at once";
  }
  for (const off_t kept : {0, 100, 8192}) {
    SCOPED_TRACE(kept);
    // Cut once sized with its read left to the ring: at once where Start
    // opened it, else once the reader sleeps, its read waiting for the
    // disk. A disk quick enough brings the pages in first, and the file is
    // then whole when cut: only a read cut in the ring counts.
    bool waited = false;
    for (int attempt = 0; attempt < 100 && !waited; ++attempt) {
      const std::string bytes = PositionBytes(40000, 5);
      // A name of its own: the last one's close may wait in the ring.
      const std::filesystem::path path =
          dir_.File("shrinking" + std::to_string(attempt), bytes);
      ASSERT_TRUE(DropFromPageCache(path, 0))
          << "this file system keeps every page in the cache";
      const pid_t reader = ::gettid();
      std::atomic<bool> finished{false};
      std::thread cutter;
      const ReadOutcome outcome = Read(path, [&] {
        const bool opened = OpenHere(path);
        cutter = std::thread([&, opened] {
          while (!opened && !finished && ThreadState(reader) != 'S') {
            std::this_thread::yield();
          }
          ASSERT_EQ(::truncate(path.c_str(), kept), 0);
        });
        if (opened) cutter.join();
      });
      finished = true;
      if (cutter.joinable()) cutter.join();
      if (outcome.read.status == FileStatus::kShortFile) {
        waited = true;
        continue;
      }
      // Read whole before the cut, or sized after it: never a short read
      // taken for the window.
      ASSERT_EQ(outcome.read.status, FileStatus::kOk);
      EXPECT_EQ(outcome.read.length, WindowLength(outcome.read.size));
      EXPECT_EQ(outcome.fingerprint,
                Fingerprint(bytes.substr(0, outcome.read.length)));
    }
    if (!waited) {
      // The disk won every race: nothing here was cut in the ring.
      GTEST_SKIP() << "every read finished before the file was cut";
    }
  }
}

TEST_F(FileReaderTest, TakesAFileReplacedBeforeItsOpenAsTheFileOpened) {
  // Started at Start, opened and sized only once Finish submits: what is
  // renamed over the name between the two is what the figures describe,
  // or the open fails; the size is never one file's and the bytes
  // another's.
  struct Replacement {
    const char* what;
    std::size_t size;  // of the file sized at Start
    std::function<void(const std::filesystem::path&)> put;
    FileStatus status;
    int error;
    std::string bytes;  // read, for kOk
  };
  const std::string larger = PositionBytes(5000, 1);
  const std::string same_size = PositionBytes(100, 2);
  const std::string shorter = PositionBytes(50, 3);
  const std::string large_larger = PositionBytes(50000, 4);
  const std::string large_shorter = PositionBytes(39999, 5);
  const auto file = [this](const std::string& bytes) {
    return [this, bytes](const std::filesystem::path& path) {
      std::filesystem::rename(dir_.File("replacement", bytes), path);
    };
  };
  int writer = -1;  // the FIFO's, held open and never written
  const Replacement cases[] = {
      {"a larger file", 100, file(larger), FileStatus::kOk, 0, larger},
      {"a file of the same size", 100, file(same_size), FileStatus::kOk, 0,
       same_size},
      {"a shorter file", 100, file(shorter), FileStatus::kOk, 0, shorter},
      {"a larger file for a large one", 40000, file(large_larger),
       FileStatus::kOk, 0, large_larger},
      {"a shorter file for a large one", 40000, file(large_shorter),
       FileStatus::kOk, 0, large_shorter},
      {"a folder", 100,
       [](const std::filesystem::path& path) {
         std::filesystem::remove(path);
         std::filesystem::create_directory(path);
       },
       FileStatus::kOpenFailed, EISDIR, ""},
      {"a FIFO with a writer that writes nothing", 100,
       [&writer](const std::filesystem::path& path) {
         std::filesystem::remove(path);
         ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
         writer = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
         ASSERT_GE(writer, 0);
       },
       FileStatus::kOk, 0, ""},
  };
  for (const Replacement& replacement : cases) {
    SCOPED_TRACE(replacement.what);
    const std::filesystem::path path =
        dir_.File("replaced", PositionBytes(replacement.size, 9));
    bool opened_at_start = false;
    const auto close_writer = [&writer] {
      if (writer >= 0) ::close(writer);
      writer = -1;
    };
    const ReadOutcome got = ReadWithin(
        path,
        [&] {
          opened_at_start = reader_->HasFinished();
          if (!opened_at_start) replacement.put(path);
        },
        close_writer);
    close_writer();
    std::filesystem::remove_all(path);
    if (opened_at_start) {
      GTEST_SKIP() << "the kernel opens no file through the ring";
    }
    EXPECT_EQ(got.read.status, replacement.status);
    EXPECT_EQ(got.read.error, replacement.error);
    if (replacement.status == FileStatus::kOk) {
      EXPECT_EQ(got.read.size,
                static_cast<std::int64_t>(replacement.bytes.size()));
      EXPECT_EQ(got.fingerprint, Fingerprint(replacement.bytes));
    }
  }
}

TEST_F(FileReaderTest, TakesWhatIsNoRegularFileAsFileStreamDoes) {
  // A FIFO (a writer held, so that a read would wait), a device or a folder
  // opened through the ring gives what FileStream gives, and is never read.
  const std::filesystem::path fifo = dir_.Path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const auto close_writer = [&writer] {
    if (writer >= 0) ::close(writer);
    writer = -1;
  };
  std::filesystem::create_directory(dir_.Path() / "folder");
  struct Case {
    std::filesystem::path path;
    FileStatus status;
    int error;
  };
  const Case cases[] = {
      {fifo, FileStatus::kOk, 0},
      {"/dev/null", FileStatus::kOk, 0},
      {dir_.Path() / "folder", FileStatus::kOpenFailed, EISDIR}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const ReadOutcome got = ReadWithin(
        c.path, [] {}, close_writer);
    EXPECT_EQ(got.read.status, c.status);
    EXPECT_EQ(got.read.error, c.error);
    EXPECT_EQ(got.read.size, 0);
    EXPECT_EQ(got.read.length, 0u);
  }
  close_writer();
}

TEST_F(FileReaderTest, OpensEachFileInItsOwnFolderWhileTheChainMovesOn) {
  // More sibling folders than the reader's chain holds, a file of the same
  // name in each, all started before any is opened: the chain closes the
  // first folders and opens the next ones, whose descriptors take the
  // numbers of the closed.
  const int folders = 12;
  FolderChain walk(2);
  int error = 0;
  const FolderRef root = walk.OpenRoot(dir_.Path().native(), error);
  ASSERT_TRUE(root) << error;
  std::vector<FileRequest> requests(folders);
  std::vector<std::string> contents;
  for (int i = 0; i < folders; ++i) {
    const std::string name = "d" + std::to_string(i);
    std::filesystem::create_directory(dir_.Path() / name);
    contents.push_back(PositionBytes(100 + static_cast<std::size_t>(i),
                                     static_cast<unsigned>(i)));
    const std::filesystem::path path = dir_.File(name + "/f", contents.back());
    requests[i].path = path.native();
    requests[i].name_at = path.native().size() - 1;
    requests[i].folder = walk.OpenChild(root, name, 0, error);
    ASSERT_TRUE(requests[i].folder) << error;
  }
  std::vector<std::optional<ReadOutcome>> outcomes(folders);
  for (int i = 0; i < folders; ++i) {
    if (!reader_->HasRoom()) break;
    reader_->Start(requests[i], static_cast<std::uint64_t>(i));
  }
  while (reader_->Busy()) {
    reader_->Finish([&](const FinishedRead& finished) {
      outcomes.at(finished.tag) = ReadOutcome{
          finished.read, FingerprintText(SumWindow(finished.window))};
    });
  }
  for (int i = 0; i < folders; ++i) {
    SCOPED_TRACE(i);
    if (!outcomes[i]) continue;  // a reader with room for fewer
    EXPECT_EQ(outcomes[i]->read.status, FileStatus::kOk);
    EXPECT_EQ(outcomes[i]->read.size, 100 + i);
    EXPECT_EQ(outcomes[i]->fingerprint, Fingerprint(contents[i]));
  }
}

// What came of reading files through a reader kept as full as it has room
// for.
struct ManyOutcome {
  std::vector<int> finishes;  // by file, how many times it finished
  std::vector<std::string> fingerprints;
  std::set<const std::uint8_t*> windows;  // those the reads were in
  int most_in_flight = 0;
};

// With `as_worker`, files are started only while none has finished, as a
// batch's worker starts them.
ManyOutcome ReadAll(FileReader& reader,
                    const std::vector<FileRequest>& requests,
                    bool as_worker = false) {
  const int files = static_cast<int>(requests.size());
  ManyOutcome outcome;
  outcome.finishes.resize(requests.size());
  outcome.fingerprints.resize(requests.size());
  int next = 0;
  int in_flight = 0;
  while (next < files || reader.Busy()) {
    for (; next < files && reader.HasRoom() &&
           !(as_worker && reader.HasFinished());
         ++next, ++in_flight) {
      reader.Start(requests[next], static_cast<std::uint64_t>(next));
    }
    outcome.most_in_flight = std::max(outcome.most_in_flight, in_flight);
    reader.Finish([&](const FinishedRead& finished) {
      --in_flight;
      ++outcome.finishes.at(finished.tag);
      outcome.fingerprints.at(finished.tag) =
          FingerprintText(SumWindow(finished.window));
      outcome.windows.insert(finished.window.data());
    });
  }
  return outcome;
}

TEST_F(FileReaderTest, ReadsManyFullWindowsIntoFewerWindowsThanFiles) {
  // A reader of a batch of 15 kept full of files of a whole window each:
  // it reads into fewer windows than it has files in flight, the same few
  // again and again, and every file still finishes once, with its bytes.
  reader_ = FileReader::Create(15);
  const MadeFiles made = MakeFiles(96);
  const ManyOutcome outcome = ReadAll(*reader_, made.requests);
  for (std::size_t i = 0; i < made.requests.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(outcome.finishes[i], 1);
    EXPECT_EQ(outcome.fingerprints[i], Fingerprint(made.contents[i]));
  }
  if (outcome.most_in_flight > 1) {
    EXPECT_LT(outcome.windows.size(),
              static_cast<std::size_t>(outcome.most_in_flight));
  }
}

TEST_F(FileReaderTest, HandsOnEachCachedFullWindowBeforeItReadsTheNext) {
  // A worker's reader kept busy with cached files of a whole window each:
  // each is handed on, and so summed, before the next is read, so that one
  // window, still in the core's first cache, serves them all.
  reader_ = FileReader::Create(15);
  const MadeFiles made = MakeFiles(96);
  const ManyOutcome outcome = ReadAll(*reader_, made.requests, true);
  for (std::size_t i = 0; i < made.requests.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(outcome.finishes[i], 1);
    EXPECT_EQ(outcome.fingerprints[i], Fingerprint(made.contents[i]));
  }
  EXPECT_EQ(outcome.windows.size(), 1u);
}

TEST_F(FileReaderTest, KeepsMoreFilesInFlightWhileTheirReadsWaitForTheDisk) {
  // One reader alone: past 32 files in flight, all read at once, only
  // while reads wait for the disk; no more than 32 in a reader new to the
  // same files cached (one that read them cold keeps as many in flight
  // until its next reads show the cache serves them). Small files too,
  // whose reads the disk may serve all together before the reader looks.
  for (const std::size_t bytes : {40000, 1000}) {
    SCOPED_TRACE(bytes);
    const MadeFiles made = MakeFiles(160, bytes);
    for (const FileRequest& request : made.requests) {
      ASSERT_TRUE(DropFromPageCache(request.path, 0))
          << "this file system keeps every page in the cache";
    }
    for (const bool cold : {true, false}) {
      SCOPED_TRACE(cold ? "cold" : "cached");
      reader_ = FileReader::Create(1);
      const ManyOutcome outcome = ReadAll(*reader_, made.requests);
      for (std::size_t i = 0; i < made.requests.size(); ++i) {
        EXPECT_EQ(outcome.finishes[i], 1) << i;
        EXPECT_EQ(outcome.fingerprints[i], Fingerprint(made.contents[i])) << i;
      }
      if (QUICKFP_TESTS_RING == 0) continue;  // one file at a time
      // Without ring opens every file is first read without waiting, which
      // starts the disk on it: a reader slowed down (ThreadSanitizer) finds
      // even large files served before their reads reach the ring.
      if (QUICKFP_TESTS_RING_OPENS == 0) continue;
      if (cold) {
        EXPECT_GT(outcome.most_in_flight, 32);
        EXPECT_GT(outcome.windows.size(), 32u) << "reads at once";
      } else {
        EXPECT_LE(outcome.most_in_flight, 32);
      }
    }
  }
}

TEST_F(FileReaderTest, ReadersOfAGroupKeepFewFilesInFlightWhileReadsWait) {
  // Eight readers of one group, kept full in turn, each with room for 64
  // files: once their reads wait for the disk, the group's files in flight
  // stay near 128 together (past it by the 32 at most of a reader whose
  // last reads the cache served), where eight alone would have 512.
  if (QUICKFP_TESTS_RING == 0) GTEST_SKIP() << "one file at a time";
  const int readers_count = 8;
  const MadeFiles made = MakeFiles(700);
  for (const FileRequest& request : made.requests) {
    ASSERT_TRUE(DropFromPageCache(request.path, 0))
        << "this file system keeps every page in the cache";
  }
  const std::unique_ptr<ReaderGroup> group = ReaderGroup::Make(readers_count);
  std::vector<std::unique_ptr<FileReader>> readers;
  readers.reserve(readers_count);
  for (int i = 0; i < readers_count; ++i) readers.push_back(group->Create());
  const int files = static_cast<int>(made.requests.size());
  std::vector<int> finishes(made.requests.size());
  int next = 0;
  int in_flight = 0;
  int handed_on = 0;
  int most_later = 0;  // in flight together, once a third were handed on
  const auto busy = [&] {
    return std::ranges::any_of(readers,
                               [](const auto& r) { return r->Busy(); });
  };
  while (next < files || busy()) {
    for (const std::unique_ptr<FileReader>& reader : readers) {
      for (; next < files && reader->HasRoom(); ++next, ++in_flight) {
        reader->Start(made.requests[next], static_cast<std::uint64_t>(next));
      }
      if (handed_on > files / 3) most_later = std::max(most_later, in_flight);
      if (!reader->Busy()) continue;
      reader->Finish([&](const FinishedRead& finished) {
        --in_flight;
        ++handed_on;
        ++finishes.at(finished.tag);
        EXPECT_EQ(FingerprintText(SumWindow(finished.window)),
                  Fingerprint(made.contents.at(finished.tag)));
      });
    }
  }
  EXPECT_EQ(std::ranges::count(finishes, 1), files);
  EXPECT_LE(most_later, 128 + 32);
}

TEST_F(FileReaderTest, AGroupLeftToExitKeepsItsRingsMappedUntilTheNextGroup) {
  // Left to the process's exit, a group's rings stay mapped past its end;
  // the next group unmaps them before its own readers start, and a group
  // not left unmaps its own at its end.
  if (QUICKFP_TESTS_RING == 0) GTEST_SKIP() << "no ring";
  const auto ring_mappings = [] {
    std::ifstream maps("/proc/self/maps");
    int count = 0;
    for (std::string line; std::getline(maps, line);) {
      count += line.find("io_uring") != std::string::npos ? 1 : 0;
    }
    return count;
  };
  const MadeFiles made = MakeFiles(4, 1000);
  const auto read_with = [&](bool leave_to_exit) {
    const std::unique_ptr<ReaderGroup> group =
        ReaderGroup::Make(4, leave_to_exit);
    for (const FileRequest& request : made.requests) {
      const std::unique_ptr<FileReader> reader = group->Create();
      reader->Start(request, 0);
      while (reader->Busy()) reader->Finish([](const FinishedRead&) {});
    }
  };
  const int before = ring_mappings();
  read_with(true);
  EXPECT_GE(ring_mappings(), before + 4) << "four rings, left mapped";
  read_with(false);
  EXPECT_EQ(ring_mappings(), before);
}

TEST_F(FileReaderTest, LooksAListsNameUpInTheFolderItsPathNamesNow) {
  // A list's files are opened in their folder, opened once for several:
  // never for a file started once all before it have finished, nor for
  // more than 16 started together.
  const std::filesystem::path folder = dir_.Path() / "d";
  const auto make = [&](const std::string& bytes, const char* old_name) {
    if (old_name != nullptr) {
      std::filesystem::rename(folder, dir_.Path() / old_name);
    }
    std::filesystem::create_directory(folder);
    return dir_.File("d/f", bytes);
  };
  const std::filesystem::path path = make("first", nullptr);
  EXPECT_EQ(Read(path, [] {}).fingerprint, Fingerprint("first"));
  make("the second", "d1");
  EXPECT_EQ(Read(path, [] {}).fingerprint, Fingerprint("the second"));
  if (QUICKFP_TESTS_RING == 0) {
    GTEST_SKIP() << "without a ring one file at a time is in flight";
  }
  const int together = 16;
  FileRequest request;
  request.path = path.native();
  std::vector<std::string> got(together + 1);
  for (int i = 0; i < together; ++i) reader_->Start(request, i);
  make("and the third", "d2");
  ASSERT_TRUE(reader_->HasRoom());
  reader_->Start(request, together);
  while (reader_->Busy()) {
    reader_->Finish([&](const FinishedRead& finished) {
      got.at(finished.tag) = FingerprintText(SumWindow(finished.window));
    });
  }
  for (int i = 0; i < together; ++i) {
    EXPECT_EQ(got[i], Fingerprint("the second")) << i;
  }
  EXPECT_EQ(got[together], Fingerprint("and the third"));
}

TEST(FileTable, AWorkersOwnTableKeepsTheStandardStreamsOnly) {
  const int kept = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(kept, 3);
  bool own_table = false;
  bool standard_streams = false;
  std::thread([&] {
    UseOwnFileTable();
    own_table = ::fcntl(kept, F_GETFD) == -1;
    standard_streams = ::fcntl(0, F_GETFD) != -1 && ::fcntl(1, F_GETFD) != -1 &&
                       ::fcntl(2, F_GETFD) != -1;
  }).join();
  EXPECT_NE(::fcntl(kept, F_GETFD), -1);  // the process's table keeps it
  ::close(kept);
  if (!own_table) {
    GTEST_SKIP() << "the kernel gives no thread a table of its own";
  }
  EXPECT_TRUE(standard_streams);
}

}  // namespace
}  // namespace quickfp
