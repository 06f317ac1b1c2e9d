// Runs the built tool as a child process and collects what it wrote.
#include "spawn_posix.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace quickfp::testing_support {

namespace {

// Starts a program with fork and execvp and collects its standard error, its exit status and, from
// a pipe or terminal, its standard output. RunQuickfp builds the argument list and the
// descriptors, forks, closes its own copies of the child's ends, lets Drain read to the end, and
// only then waits for the child. The order matters, as a child blocked on a full pipe would never
// exit. A setup step that fails in the parent throws std::runtime_error.
void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + " failed");
}

// Reads both descriptors to their ends, together, so neither pipe fills.
void Drain(int out_fd, int err_fd, RunResult& result) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  // Counts the descriptors that have not ended: 2 normally, 1 when out_fd is -1 and standard error
  // alone is read.
  int open = (out_fd >= 0) + (err_fd >= 0);
  if (out_fd < 0) fds[0].fd = -1;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // poll skips a negative descriptor and leaves its revents at 0. Any event counts, not just
      // POLLIN: a pipe closed with nothing left reports POLLHUP alone, and read must then see the
      // end.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got < 0 && errno == EINTR) {
        continue;
      } else {
        // End of file, or EIO once a terminal's other side has closed.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

std::string ToolPath() { return QUICKFP_TOOL; }

std::vector<std::string> ToolWrapper() {
  std::vector<std::string> words;
  const char* wrapper = std::getenv("QUICKFP_TOOL_WRAPPER");
  std::string word;
  // The terminating zero acts as one more separator, so the last word is stored before the loop
  // ends. Two spaces in a row add no empty word.
  for (const char* c = wrapper != nullptr ? wrapper : "";; ++c) {
    if (*c == ' ' || *c == '\0') {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (*c == '\0') break;
    } else {
      word.push_back(*c);
    }
  }
  return words;
}

RunResult RunQuickfp(const std::vector<std::string>& args,
                     const RunOptions& options) {
  const std::string program =
      options.program.empty() ? ToolPath() : options.program;
  std::vector<std::string> words;
  if (options.wrapped) words = ToolWrapper();
  words.push_back(program);
  std::vector<char*> argv;
  argv.reserve(words.size() + args.size() + 1);
  // argv points into the strings of words and args, so neither may change from here to execvp.
  for (std::string& word : words) argv.push_back(word.data());
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);

  int err_pipe[2];
  // Close-on-exec drops the original descriptors in the new program; the copies that dup2 makes as
  // 1 and 2 lack the flag and stay open.
  Check(::pipe2(err_pipe, O_CLOEXEC) == 0, "pipe2");
  int out_read = -1;   // what the test reads of standard output
  int out_child = -1;  // what the child gets as descriptor 1
  switch (options.stdout_to) {
    case StdoutTo::kPipe:
    case StdoutTo::kClosedPipe: {
      int out_pipe[2];
      Check(::pipe2(out_pipe, O_CLOEXEC) == 0, "pipe2");
      out_read = out_pipe[0];
      out_child = out_pipe[1];
      if (options.stdout_to == StdoutTo::kClosedPipe) {
        ::close(out_read);
        // -1 tells Drain and the closing code below that there is no output to read.
        out_read = -1;
      }
      break;
    }
    case StdoutTo::kDevFull:
      out_child = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
      Check(out_child >= 0, "open /dev/full");
      break;
    case StdoutTo::kTerminal:
    case StdoutTo::kHungUpTerminal: {
      int controller = -1;
      int terminal = -1;
      Check(::openpty(&controller, &terminal, nullptr, nullptr, nullptr) == 0,
            "openpty");
      termios mode{};
      Check(::tcgetattr(terminal, &mode) == 0, "tcgetattr");
      ::cfmakeraw(&mode);  // the bytes as written, no CR added
      // Set before the fork, so that even the child's first write passes unchanged.
      Check(::tcsetattr(terminal, TCSANOW, &mode) == 0, "tcsetattr");
      ::fcntl(controller, F_SETFD, FD_CLOEXEC);
      ::fcntl(terminal, F_SETFD, FD_CLOEXEC);
      out_read = controller;
      out_child = terminal;
      if (options.stdout_to == StdoutTo::kHungUpTerminal) {
        ::close(controller);  // a write to the terminal now fails with EIO
        out_read = -1;
      }
      break;
    }
    case StdoutTo::kClosed:
      // out_child stays -1, on which the child closes descriptor 1.
      break;
  }

  const pid_t pid = ::fork();
  Check(pid >= 0, "fork");
  if (pid == 0) {
    ::dup2(err_pipe[1], STDERR_FILENO);
    if (out_child >= 0) {
      ::dup2(out_child, STDOUT_FILENO);
    } else {
      ::close(STDOUT_FILENO);
    }
    if (options.uid != static_cast<uid_t>(-1) && ::geteuid() == 0) {
      // The user goes last: once root is given up, the groups can no longer be changed.
      if (::setgroups(0, nullptr) != 0 || ::setgid(options.uid) != 0 ||
          ::setuid(options.uid) != 0) {
        _exit(126);
      }
    }
    for (const std::string& setting : options.env) {
      ::putenv(const_cast<char*>(setting.c_str()));
    }
    ::execvp(argv[0], argv.data());
    // Reached only when execvp fails, so a missing program shows up as status 127 and not as an
    // exception. _exit keeps the child from running the test program's exit handlers or flushing
    // its copied buffers.
    _exit(127);
  }
  ::close(err_pipe[1]);
  // The pipe ends only when its last writer closes; with this copy open, Drain would wait forever.
  if (out_child >= 0) ::close(out_child);

  RunResult result;
  Drain(out_read, err_pipe[0], result);
  if (out_read >= 0) ::close(out_read);
  ::close(err_pipe[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace quickfp::testing_support
