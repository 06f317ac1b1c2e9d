// Runs the built tool as a child process and collects what it wrote.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

#include "spawn_posix.h"

namespace quickfp::testing_support {

namespace {

using Clock = std::chrono::steady_clock;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + " failed");
}

// Milliseconds from now to `deadline`, at least 0.
int Remaining(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - Clock::now());
  return static_cast<int>(
      std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// Reads both descriptors to their ends, together, so neither pipe fills;
// false when `deadline` came first.
bool Drain(int out_fd, int err_fd, Clock::time_point deadline,
           RunResult& result) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = (out_fd >= 0) + (err_fd >= 0);
  if (out_fd < 0) fds[0].fd = -1;
  while (open > 0) {
    const int ready = ::poll(fds, 2, Remaining(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (ready == 0) return false;
    for (int i = 0; i < 2; ++i) {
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
  return true;
}

// Opens a pseudo-terminal in raw mode: the bytes as written, no CR added.
void OpenRawTerminal(int& controller, int& terminal) {
  Check(::openpty(&controller, &terminal, nullptr, nullptr, nullptr) == 0,
        "openpty");
  termios mode{};
  Check(::tcgetattr(terminal, &mode) == 0, "tcgetattr");
  ::cfmakeraw(&mode);
  Check(::tcsetattr(terminal, TCSANOW, &mode) == 0, "tcsetattr");
  ::fcntl(controller, F_SETFD, FD_CLOEXEC);
  ::fcntl(terminal, F_SETFD, FD_CLOEXEC);
}

// Waits for `pid` to end until `deadline`; false when it came first.
bool Reap(pid_t pid, Clock::time_point deadline, int& status) {
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return true;
    if (done < 0 && errno != EINTR) return true;
    if (Remaining(deadline) == 0) return false;
    ::usleep(1000);
  }
}

// The environment of the child: the test's, with `settings` added or put in
// place of the variables they name.
std::vector<std::string> ChildEnvironment(
    const std::vector<std::string>& settings) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view current(*entry);
    const std::string_view name = current.substr(0, current.find('=') + 1);
    const bool replaced =
        std::any_of(settings.begin(), settings.end(),
                    [&](const std::string& s) { return s.starts_with(name); });
    if (!replaced) env.emplace_back(current);
  }
  env.insert(env.end(), settings.begin(), settings.end());
  return env;
}

// The steps from here to `directory`, one component at a time, since a path
// past PATH_MAX cannot be passed to chdir whole.
std::vector<std::string> DirectorySteps(const std::string& directory) {
  std::vector<std::string> steps;
  if (directory.starts_with('/')) steps.emplace_back("/");
  std::string step;
  for (const char c : directory + '/') {
    if (c != '/') {
      step.push_back(c);
    } else if (!step.empty()) {
      steps.push_back(step);
      step.clear();
    }
  }
  return steps;
}

std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  pointers.reserve(words.size() + 1);
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Confines the calling process to the first `count` of its CPUs. Only
// system calls: it runs between fork and exec.
void KeepCpus(unsigned count) {
  cpu_set_t own;
  CPU_ZERO(&own);
  if (::sched_getaffinity(0, sizeof own, &own) != 0) _exit(124);
  cpu_set_t kept;
  CPU_ZERO(&kept);
  unsigned taken = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
    if (CPU_ISSET(cpu, &own)) {
      CPU_SET(cpu, &kept);
      ++taken;
    }
  }
  if (::sched_setaffinity(0, sizeof kept, &kept) != 0) _exit(124);
}

}  // namespace

std::chrono::milliseconds DefaultDeadline() {
  using std::chrono_literals::operator""s;
  return ToolWrapper().empty() ? 10s : 90s;
}

std::string ToolPath() { return QUICKFP_TOOL; }

std::string QfpsumPath() { return QFPSUM_TOOL; }

std::vector<std::string> ToolWrapper() {
  std::vector<std::string> words;
  const char* wrapper = std::getenv("QUICKFP_TOOL_WRAPPER");
  std::string word;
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
  // Everything the child needs is made before the fork: after it, the child
  // only makes system calls.
  std::vector<std::string> words;
  if (options.wrapped) words = ToolWrapper();
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv = Pointers(words);
  std::vector<std::string> env_words = ChildEnvironment(options.env);
  std::vector<char*> envp = Pointers(env_words);
  const std::vector<std::string> steps =
      DirectorySteps(options.working_directory);

  int err_pipe[2];
  if (options.stderr_terminal) {
    err_pipe[0] = err_pipe[1] = -1;
    OpenRawTerminal(err_pipe[0], err_pipe[1]);
  } else {
    Check(::pipe2(err_pipe, O_CLOEXEC) == 0, "pipe2");
  }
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
        out_read = -1;
      }
      break;
    }
    case StdoutTo::kDevFull:
      out_child = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
      Check(out_child >= 0, "open /dev/full");
      break;
    case StdoutTo::kFile:
      out_child = ::open(options.stdout_file.c_str(),
                         O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      Check(out_child >= 0, "open the standard output file");
      break;
    case StdoutTo::kTerminal:
    case StdoutTo::kHungUpTerminal: {
      int controller = -1;
      int terminal = -1;
      OpenRawTerminal(controller, terminal);
      out_read = controller;
      out_child = terminal;
      if (options.stdout_to == StdoutTo::kHungUpTerminal) {
        ::close(controller);  // a write to the terminal now fails with EIO
        out_read = -1;
      }
      break;
    }
    case StdoutTo::kClosed:
      break;
  }

  const Clock::time_point deadline = Clock::now() + options.deadline;
  const pid_t pid = ::fork();
  Check(pid >= 0, "fork");
  if (pid == 0) {
    // A group of its own, so that the deadline ends whatever it starts.
    ::setpgid(0, 0);
    ::dup2(err_pipe[1], STDERR_FILENO);
    if (out_child >= 0) {
      ::dup2(out_child, STDOUT_FILENO);
    } else {
      ::close(STDOUT_FILENO);
    }
    for (const std::string& step : steps) {
      if (::chdir(step.c_str()) != 0) _exit(125);
    }
    if (options.cpus != 0) KeepCpus(options.cpus);
    if (options.uid != static_cast<uid_t>(-1) && ::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(options.uid) != 0 ||
          ::setuid(options.uid) != 0) {
        _exit(126);
      }
    }
    ::execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  ::setpgid(pid, pid);  // as the child does: whichever comes first
  ::close(err_pipe[1]);
  if (out_child >= 0) ::close(out_child);

  RunResult result;
  int status = 0;
  const bool in_time = Drain(out_read, err_pipe[0], deadline, result) &&
                       Reap(pid, deadline, status);
  if (!in_time) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (out_read >= 0) ::close(out_read);
  ::close(err_pipe[0]);
  if (options.stdout_to == StdoutTo::kFile) {
    std::ifstream file(options.stdout_file, std::ios::binary);
    result.out.assign(std::istreambuf_iterator<char>(file), {});
  }
  if (!in_time) {
    result.status = kTimedOut;
  } else if (WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  } else {
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  return result;
}

}  // namespace quickfp::testing_support
