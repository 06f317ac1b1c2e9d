// Starts quickfp.exe with a raw command line and collects what it wrote.
#include "spawn_windows.h"

#include <windows.h>

#include <stdexcept>
#include <thread>

namespace quickfp::testing_support {

namespace {

// Starts the tool through CreateProcessW with inheritable standard handles and gathers its output
// and exit code. RunCommandLine makes the pipes or device first, starts the process, closes its
// own write ends, reads both streams at once and then waits for the exit. The write ends must be
// closed before reading, or ReadAll would never see the end of a pipe.
void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + " failed");
}

// A pipe whose write end alone the child inherits.
void ChildPipe(HANDLE& read, HANDLE& write) {
  // Both ends start out inheritable, and the read end then loses the flag. A child holding its own
  // read end would keep a pipe alive whose reader is meant to be gone.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  Check(::CreatePipe(&read, &write, &inherit, 0) != 0, "CreatePipe");
  Check(::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0) != 0,
        "SetHandleInformation");
}

std::string ReadAll(HANDLE handle) {
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  // ReadFile fails once the last write handle is closed and the pipe is empty, which is the normal
  // way out.
  while (::ReadFile(handle, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    bytes.append(buffer, got);
  }
  return bytes;
}

}  // namespace

std::wstring ToolPath() {
  std::wstring self(32768, L'\0');
  // The return value is the length without the terminator, so the resize cuts the unused rest.
  self.resize(::GetModuleFileNameW(nullptr, self.data(),
                                   static_cast<DWORD>(self.size())));
  // The separator is kept: C:/t/x.exe gives C:/t/quickfp.exe.
  return self.substr(0, self.find_last_of(L"\\/") + 1) + L"quickfp.exe";
}

RunResult RunCommandLine(const std::wstring& command_line, StdoutTo stdout_to) {
  HANDLE out_read = nullptr;
  HANDLE out_write = nullptr;
  HANDLE err_read = nullptr;
  HANDLE err_write = nullptr;
  ChildPipe(err_read, err_write);
  if (stdout_to == StdoutTo::kPipe || stdout_to == StdoutTo::kClosedPipe) {
    ChildPipe(out_read, out_write);
  }
  if (stdout_to == StdoutTo::kFullDisk) {
    // Wine's drive Z: is the Unix root, with Linux's /dev/full.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    out_write = ::CreateFileW(L"Z:\\dev\\full", GENERIC_WRITE, 0, &inherit,
                              OPEN_EXISTING, 0, nullptr);
    if (out_write == INVALID_HANDLE_VALUE) {
      ::CloseHandle(err_read);
      ::CloseHandle(err_write);
      // Where the device cannot be opened no process starts, and the caller can tell this from a
      // failed run by the status.
      return RunResult{"", "", kNotStarted};
    }
  }
  if (stdout_to == StdoutTo::kClosedPipe) {
    ::CloseHandle(out_read);
    out_read = nullptr;
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  // For kNoHandle, out_write is still null here and is passed on as it is.
  startup.hStdOutput =
      stdout_to == StdoutTo::kInvalidHandle ? INVALID_HANDLE_VALUE : out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION process{};
  std::wstring line = command_line;  // CreateProcessW may write to it
  const std::wstring tool = ToolPath();
  // The program is named apart from the line, so argument 0 in the line can be any text without
  // changing what is started.
  Check(::CreateProcessW(tool.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                         nullptr, nullptr, &startup, &process) != 0,
        "CreateProcessW");
  ::CloseHandle(err_write);
  if (out_write != nullptr) ::CloseHandle(out_write);

  RunResult result;
  // A second thread reads standard error, since a child blocked on one full pipe would never
  // finish the other. Each thread writes its own string, and the join comes before the result is
  // used.
  std::thread err_reader([&] { result.err = ReadAll(err_read); });
  if (out_read != nullptr) result.out = ReadAll(out_read);
  err_reader.join();
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  // Codes above the int range turn negative: 0xC0000005 becomes -1073741819.
  result.status = static_cast<int>(code);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  if (out_read != nullptr) ::CloseHandle(out_read);
  ::CloseHandle(err_read);
  return result;
}

}  // namespace quickfp::testing_support
