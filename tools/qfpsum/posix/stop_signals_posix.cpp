// The stop signals on POSIX: a handler of a few atomic steps, and a write
// loop that looks at what it recorded between the calls of write(2).
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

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

static_assert(std::atomic<int>::is_always_lock_free);

// Ends the process by `signal`'s default action. Async-signal-safe.
[[noreturn]] void EndBy(int signal) {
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

}  // namespace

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

int WriteLines(StandardStream stream, std::string_view lines) {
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
      if (written == 0 || lines[written - 1] == '\n') break;
      // Only to the end of the line that is cut.
      const std::size_t end = lines.find('\n', written);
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
  seen = kWriting;
  if (!state.compare_exchange_strong(seen, kIdle)) EndBy(stop_signal.load());
  return error;
}

}  // namespace quickfp
