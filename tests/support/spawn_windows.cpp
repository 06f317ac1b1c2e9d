// Starts quickfp.exe with a raw command line and collects what it wrote.
#include "spawn_windows.h"

#include <windows.h>

#include <stdexcept>
#include <vector>

namespace quickfp::testing_support {

namespace {

// Win32 calls report failure by return value; this turns it into an exception that names the call,
// so a broken set-up can't pass for a result of the tool.
void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + " failed");
}

// A pipe whose write end alone the child inherits. Its read end is
// overlapped, so that waiting on it can end at a deadline even when some
// other process still holds the write end.
class ChildPipe {
 public:
  ChildPipe() {
    static unsigned count = 0;
    // The process id keeps test programs running side by side apart, and the counter keeps the
    // pipes of one process apart.
    const std::wstring name = L"\\\\.\\pipe\\quickfp-test-" +
                              std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++count);
    read_ = ::CreateNamedPipeW(
        name.c_str(),
        PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED |
            FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 0, 0,
        nullptr);
    Check(read_ != INVALID_HANDLE_VALUE, "CreateNamedPipeW");
    // Only this handle is opened as inheritable. The read end was created with null attributes, so
    // the child gets no copy of it.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    write_ = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherit,
                           OPEN_EXISTING, 0, nullptr);
    Check(write_ != INVALID_HANDLE_VALUE, "CreateFileW of the pipe");
    // Manual reset: the event stays signalled after the wait in WaitForAll, until the next
    // ReadFile resets it.
    overlapped_.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Check(overlapped_.hEvent != nullptr, "CreateEventW");
  }
  // A read under way holds the addresses of overlapped_ and buffer_, so the object must stay where
  // it is.
  ChildPipe(const ChildPipe&) = delete;
  ChildPipe& operator=(const ChildPipe&) = delete;
  // Cancel comes first, because a pending read could still write into this object's members.
  ~ChildPipe() {
    Cancel();
    CloseWriteEnd();
    CloseReadEnd();
    ::CloseHandle(overlapped_.hEvent);
  }

  [[nodiscard]] HANDLE WriteEnd() const { return write_; }
  void CloseWriteEnd() { Close(write_); }
  void CloseReadEnd() { Close(read_); }

  // Starts the next read; false once the pipe has ended.
  bool StartRead() {
    // The read end is already closed for kClosedPipe; reading_ then stays false and WaitForAll
    // counts the pipe as ended.
    if (read_ == nullptr) return false;
    // A read that completes at once signals the event just as a pending one does later, so both
    // are picked up through Collect.
    reading_ = ::ReadFile(read_, buffer_, sizeof buffer_, nullptr,
                          &overlapped_) != 0 ||
               ::GetLastError() == ERROR_IO_PENDING;
    return reading_;
  }
  [[nodiscard]] bool Reading() const { return reading_; }
  [[nodiscard]] HANDLE Event() const { return overlapped_.hEvent; }
  // Takes the bytes of the read that has completed and starts the next one.
  void Collect() {
    DWORD got = 0;
    reading_ = false;
    // A failure here is also how the end of the pipe shows once the last write handle is closed.
    // With reading_ false, WaitForAll stops waiting on it.
    if (::GetOverlappedResult(read_, &overlapped_, &got, FALSE) == 0) return;
    bytes.append(buffer_, got);
    StartRead();
  }
  // Stops the read under way, if any.
  void Cancel() {
    if (!reading_) return;
    ::CancelIo(read_);
    // Waits (TRUE) until the cancelled read is really over; before that buffer_ and overlapped_
    // still belong to it.
    DWORD got = 0;
    ::GetOverlappedResult(read_, &overlapped_, &got, TRUE);
    reading_ = false;
  }

  std::string bytes;

 private:
  static void Close(HANDLE& handle) {
    // Null marks a closed handle, so the destructor can close again what was closed earlier.
    if (handle != nullptr) ::CloseHandle(handle);
    handle = nullptr;
  }

  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
  OVERLAPPED overlapped_{};
  char buffer_[4096];
  bool reading_ = false;
};

// Waits until the process has ended and both pipes have ended, or until
// `deadline_ms` has passed; true if all ended in time.
bool WaitForAll(HANDLE process, ChildPipe& out, ChildPipe& err,
                unsigned deadline_ms) {
  // One fixed end point, so that a child that keeps writing can't extend its time with each round.
  const ULONGLONG deadline = ::GetTickCount64() + deadline_ms;
  bool running = true;
  for (;;) {
    std::vector<HANDLE> waits;
    if (running) waits.push_back(process);
    for (const ChildPipe* pipe : {&out, &err}) {
      if (pipe->Reading()) waits.push_back(pipe->Event());
    }
    if (waits.empty()) return true;
    const ULONGLONG now = ::GetTickCount64();
    // Tested before the subtraction below, which is unsigned: with deadline 20000 and now 20001 it
    // would wrap to a huge wait.
    if (now >= deadline) return false;
    const DWORD woken =
        ::WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(),
                                 FALSE, static_cast<DWORD>(deadline - now));
    // Covers both a timeout and a failed wait: with three handles the valid results are 0 to 2,
    // while WAIT_TIMEOUT is 258.
    if (woken >= WAIT_OBJECT_0 + waits.size()) return false;
    const HANDLE ready = waits[woken - WAIT_OBJECT_0];
    if (ready == process) {
      // An ended process stays signalled and stands first in the list, so it must be left out or
      // it would win every later wait. The pipes may still hold output, so the loop goes on.
      running = false;
    } else {
      (ready == out.Event() ? out : err).Collect();
    }
  }
}

}  // namespace

std::wstring ToolPath(const wchar_t* program) {
  std::wstring self(32768, L'\0');
  self.resize(::GetModuleFileNameW(nullptr, self.data(),
                                   static_cast<DWORD>(self.size())));
  return self.substr(0, self.find_last_of(L"\\/") + 1) + program;
}

RunResult RunCommandLine(const std::wstring& command_line,
                         const RunOptions& options) {
  ChildPipe out;
  ChildPipe err;
  HANDLE child_out = out.WriteEnd();
  HANDLE opened_out = INVALID_HANDLE_VALUE;
  switch (options.stdout_to) {
    case StdoutTo::kPipe:
      break;
    case StdoutTo::kNoHandle:
      child_out = nullptr;
      break;
    case StdoutTo::kInvalidHandle:
      child_out = INVALID_HANDLE_VALUE;
      break;
    case StdoutTo::kClosedPipe:
      // Closed before the child starts, so that its very first write already finds no reader.
      out.CloseReadEnd();
      break;
    case StdoutTo::kFullDisk: {
      // Wine's drive Z: is the Unix root, with Linux's /dev/full.
      SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
      opened_out = ::CreateFileW(L"Z:\\dev\\full", GENERIC_WRITE, 0, &inherit,
                                 OPEN_EXISTING, 0, nullptr);
      if (opened_out == INVALID_HANDLE_VALUE) {
        return RunResult{"", "", kNotStarted};
      }
      child_out = opened_out;
      break;
    }
    case StdoutTo::kFile: {
      SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
      opened_out = ::CreateFileW(options.stdout_file.c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 CREATE_ALWAYS, 0, nullptr);
      if (opened_out == INVALID_HANDLE_VALUE) {
        return RunResult{"", "", kNotStarted};
      }
      child_out = opened_out;
      break;
    }
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = child_out;
  startup.hStdError = err.WriteEnd();
  PROCESS_INFORMATION process{};
  std::wstring line = command_line;  // CreateProcessW may write to it
  // Passed as the application name, so argument 0 in the raw line can be anything without changing
  // which program starts.
  const std::wstring program = ToolPath(options.program);
  Check(::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                         options.suspended ? CREATE_SUSPENDED : 0, nullptr,
                         options.working_directory.empty()
                             ? nullptr
                             : options.working_directory.c_str(),
                         &startup, &process) != 0,
        "CreateProcessW");
  // The child's copies alone keep the pipes open now.
  out.CloseWriteEnd();
  err.CloseWriteEnd();
  if (opened_out != INVALID_HANDLE_VALUE) ::CloseHandle(opened_out);

  // Both reads must be started before WaitForAll, which waits only on pipes with a read under way.
  out.StartRead();
  err.StartRead();
  RunResult result;
  if (WaitForAll(process.hProcess, out, err, options.deadline_ms)) {
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    // Codes above the int range come out negative: 0xC0000005, an access violation, becomes
    // -1073741819.
    result.status = static_cast<int>(code);
  } else {
    ::TerminateProcess(process.hProcess, 1);
    ::WaitForSingleObject(process.hProcess, options.deadline_ms);
    result.status = kTimedOut;
  }
  // After a timeout a read may still be pending; it is stopped before the bytes are moved out.
  // What was collected by then is still returned.
  out.Cancel();
  err.Cancel();
  result.out = std::move(out.bytes);
  result.err = std::move(err.bytes);
  if (options.stdout_to == StdoutTo::kFile) {
    // Write sharing lets this open succeed even while some process still holds the file for
    // writing.
    HANDLE file = ::CreateFileW(options.stdout_file.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    char buffer[65536];
    DWORD got = 0;
    while (file != INVALID_HANDLE_VALUE &&
           ::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got != 0) {
      result.out.append(buffer, got);
    }
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  }
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  return result;
}

}  // namespace quickfp::testing_support
