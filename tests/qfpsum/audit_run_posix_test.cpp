// The audit whose saved list comes late: files done before the list is read
// wait for it, and are compared in their order once it is whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "audit_run.h"
#include "folder_test.h"

namespace quickfp {
namespace {

using AuditRunTest = testing_support::FolderTest;

// Feeds `text` into the FIFO `path` once `go` is set: until then a reader of
// the FIFO waits for its first bytes.
std::thread Feeder(const std::string& path, const std::shared_future<void>& go,
                   std::string text) {
  return std::thread([path, go, text = std::move(text)] {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    go.wait();
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t done = ::write(fd, text.data() + at, text.size() - at);
      if (done <= 0) break;
      at += static_cast<std::size_t>(done);
    }
    ::close(fd);
  });
}

TEST_F(AuditRunTest, FilesDoneBeforeTheListIsReadAreComparedInTheirOrder) {
  const std::string fifo = (dir_ / "list").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::promise<void> go;
  std::thread feeder = Feeder(fifo, go.get_future().share(),
                              "111 1  same\n"
                              "222 2  edited\n"
                              "333 3000  old name\n"
                              "444 4  gone\n"
                              "555 5  unreadable\n");
  int error = 0;
  std::optional<ListInput> stream = ListInput::Open(fifo.c_str(), error);
  ASSERT_TRUE(stream) << error;
  std::vector<std::string> lines;
  {
    AuditRun run(std::move(*stream), 4096, true, false,
                 [&](const AuditLine& line) {
                   std::string text = std::string(line.name);
                   if (!line.old_name.empty()) {
                     text += " from " + std::string(line.old_name);
                   }
                   lines.push_back(text);
                 });
    // The list's thread waits for its first bytes: every file waits too,
    // names of each length among them.
    run.Take("edited", "229", 2);
    run.Take("a new name, longer than the others", "666", 6);
    run.TakeFailure("unreadable");
    run.Take("new name", "333", 3000);
    run.Take("same", "111", 1);
    go.set_value();
    ASSERT_TRUE(run.Finish(error)) << error;
    EXPECT_EQ(run.counts().unchanged, 1u);
    EXPECT_EQ(run.counts().changed, 1u);
    EXPECT_EQ(run.counts().added, 1u);
    EXPECT_EQ(run.counts().moved, 1u);
    EXPECT_EQ(run.counts().missing, 1u);
  }
  feeder.join();
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "edited", "a new name, longer than the others",
                       "new name from old name", "gone"}));
}

TEST_F(AuditRunTest, AListThatFailsWhileReadGivesNoDifference) {
  int error = 0;
  // A folder opens, and its first read fails.
  std::optional<ListInput> stream = ListInput::Open(dir_.c_str(), error);
  ASSERT_TRUE(stream) << error;
  std::vector<std::string> lines;
  AuditRun run(std::move(*stream), 4096, true, false,
               [&](const AuditLine& line) { lines.emplace_back(line.name); });
  run.Take("a", "111", 1);
  EXPECT_FALSE(run.Finish(error));
  EXPECT_EQ(error, EISDIR);
  EXPECT_EQ(lines, std::vector<std::string>());
}

}  // namespace
}  // namespace quickfp
