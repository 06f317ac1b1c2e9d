// The stop signals on POSIX: a handler of a few atomic steps, and a write
// loop that looks at what it recorded between the calls of write(2).
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "stop_signals.h"

namespace quickfp {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Where the writes stand. Moves: kIdle -> kWriting -> kIdle by the writer;
// kIdle -> kStopping and kWriting -> kWritingStopped by a handler.
enum State : int { kIdle, kWriting, kWritingStopped, kStopping };

std::atomic<int> state{kIdle};
std::atomic<int> stop_signal{0};  // the first stop signal that came
sigset_t caught;                  // the stop signals the handler takes

std::atomic<std::size_t> line_to_erase{0};  // columns, on standard error

// The file a stop removes: its path in `file_to_remove`, written only while
// `removes_file` is false, read by a handler only once it is true.
char file_to_remove[PATH_MAX];
std::atomic<bool> removes_file{false};
static_assert(std::atomic<bool>::is_always_lock_free);

static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<std::size_t>::is_always_lock_free);

// Ends the process by `signal`'s default action. Async-signal-safe.
[[noreturn]] void EndBy(int signal) {
  EraseErrorLine(line_to_erase.exchange(0));
  if (removes_file.exchange(false)) ::unlink(file_to_remove);
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  ::sigaction(signal, &default_action, nullptr);
  sigset_t only;
  ::sigemptyset(&only);
  ::sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);  // not reached: the default action ends the process
}

void OnStop(int signal) {
  const int saved_errno = errno;
  int none = 0;
  stop_signal.compare_exchange_strong(none, signal);
  // A second stop ends the process at once, wherever it is.
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  for (const int s : kStopSignals) {
    if (::sigismember(&caught, s) == 1) {
      ::sigaction(s, &default_action, nullptr);
    }
  }
  int seen = state.load();
  for (;;) {
    if (seen == kIdle) {
      if (state.compare_exchange_weak(seen, kStopping)) EndBy(signal);
    } else if (seen == kWriting) {
      if (state.compare_exchange_weak(seen, kWritingStopped)) break;
    } else {
      break;  // already stopping
    }
  }
  errno = saved_errno;
}

// Cuts the last `cut` bytes written off standard output, where it is a
// regular file that ends where they do (nothing was written after them).
void CutBackOutput(std::size_t cut) {
  struct stat file = {};
  if (::fstat(STDOUT_FILENO, &file) != 0 || !S_ISREG(file.st_mode)) return;
  const off_t end = ::lseek(STDOUT_FILENO, 0, SEEK_CUR);
  if (end < 0 || end != file.st_size || static_cast<std::size_t>(end) < cut) {
    return;
  }
  const off_t whole = end - static_cast<off_t>(cut);
  if (::ftruncate(STDOUT_FILENO, whole) == 0) {
    ::lseek(STDOUT_FILENO, whole, SEEK_SET);
  }
}

// The bytes of a line cut at the end of `written`, whose lines end with
// `line_end`.
std::size_t CutLine(std::string_view written, char line_end) {
  const std::size_t end = written.rfind(line_end);
  return end == std::string_view::npos ? written.size()
                                       : written.size() - end - 1;
}

}  // namespace

void SetFileToRemove(const char* path) noexcept {
  removes_file.store(false);
  if (path == nullptr) return;
  const std::string_view text(path);
  if (text.size() >= sizeof(file_to_remove)) return;
  std::copy(text.begin(), text.end(), file_to_remove);
  file_to_remove[text.size()] = '\0';
  removes_file.store(true);
}

void CatchStopSignals() {
  ::sigemptyset(&caught);
  struct sigaction action = {};
  action.sa_handler = OnStop;
  // Other threads' calls go on as if nothing came; the writer's write(2)
  // still returns early once some of it went out.
  action.sa_flags = SA_RESTART;
  ::sigemptyset(&action.sa_mask);
  for (const int s : kStopSignals) ::sigaddset(&action.sa_mask, s);
  for (const int s : kStopSignals) {
    struct sigaction before = {};
    if (::sigaction(s, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) {
      continue;
    }
    ::sigaddset(&caught, s);
  }
  for (const int s : kStopSignals) {
    if (::sigismember(&caught, s) == 1) ::sigaction(s, &action, nullptr);
  }
}

std::size_t AtomicOutputLimit() {
  struct stat file = {};
  if (::fstat(STDOUT_FILENO, &file) != 0 || !S_ISFIFO(file.st_mode)) return 0;
  return PIPE_BUF;
}

void SetLineToErase(std::size_t columns) noexcept {
  line_to_erase.store(columns);
}

void EraseErrorLine(std::size_t columns) noexcept {
  if (columns == 0) return;
  static constexpr char kSpaces[] =
      "                                                                ";
  (void)!::write(STDERR_FILENO, "\r", 1);
  while (columns != 0) {
    const ssize_t done =
        ::write(STDERR_FILENO, kSpaces, std::min(columns, sizeof kSpaces - 1));
    if (done <= 0) break;  // nothing is left to report it
    columns -= static_cast<std::size_t>(done);
  }
  (void)!::write(STDERR_FILENO, "\r", 1);
}

int WriteLines(StandardStream stream, std::string_view lines, char line_end) {
  int seen = kIdle;
  if (!state.compare_exchange_strong(seen, kWriting)) {
    EndBy(stop_signal.load());  // a handler is ending the process
  }
  const int fd =
      stream == StandardStream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
  std::size_t written = 0;
  int error = 0;
  while (written < lines.size()) {
    if (state.load() == kWritingStopped) {
      if (written == 0 || lines[written - 1] == line_end) break;
      // Only to the end of the line that is cut.
      const std::size_t end = lines.find(line_end, written);
      if (end != std::string_view::npos) lines = lines.substr(0, end + 1);
    }
    const ssize_t done =
        ::write(fd, lines.data() + written, lines.size() - written);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) {
      error = errno;
      break;
    }
    if (done == 0) {
      error = EIO;  // no progress: never spin
      break;
    }
    written += static_cast<std::size_t>(done);
  }
  if (error != 0 && stream == StandardStream::kOutput && written != 0) {
    CutBackOutput(CutLine(lines.substr(0, written), line_end));
  }
  seen = kWriting;
  if (!state.compare_exchange_strong(seen, kIdle)) EndBy(stop_signal.load());
  return error;
}

}  // namespace quickfp
