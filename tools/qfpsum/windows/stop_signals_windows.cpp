// The stop signals on Windows: Ctrl+C, Ctrl+Break and a closed console come
// to a handler on a thread of their own; the process then ends as Ctrl+C
// ends it, with STATUS_CONTROL_C_EXIT, once no write is under way.
#include <windows.h>

#include <algorithm>
#include <atomic>

#include "name_bytes.h"
#include "stop_signals.h"

namespace quickfp {

namespace {

// As on POSIX: kIdle -> kWriting -> kIdle by the writer; kIdle -> kStopping
// and kWriting -> kWritingStopped by the handler.
enum State : int { kIdle, kWriting, kWritingStopped, kStopping };

std::atomic<int> state{kIdle};

std::atomic<std::size_t> line_to_erase{0};  // columns, on standard error

// The file a stop removes: its path in `file_to_remove`, written only while
// `removes_file` is false, read by the handler only once it is true.
wchar_t file_to_remove[32768];
std::atomic<bool> removes_file{false};

constexpr UINT kStoppedStatus = 0xC000013A;  // STATUS_CONTROL_C_EXIT

[[noreturn]] void End() {
  EraseErrorLine(line_to_erase.exchange(0));
  if (removes_file.exchange(false)) ::DeleteFileW(file_to_remove);
  ::ExitProcess(kStoppedStatus);
}

// Writes `bytes` to standard error, or what of them it takes.
bool WriteError(std::string_view bytes) {
  DWORD done = 0;
  return ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), bytes.data(),
                     static_cast<DWORD>(bytes.size()), &done, nullptr) &&
         done != 0;
}

BOOL WINAPI OnStop(DWORD /*event*/) {
  int seen = state.load();
  for (;;) {
    if (seen == kIdle) {
      if (state.compare_exchange_weak(seen, kStopping)) End();
    } else if (seen == kWriting) {
      if (state.compare_exchange_weak(seen, kWritingStopped)) break;
    } else if (seen == kWritingStopped) {
      End();  // a second stop: the write waits on a reader who never reads
    } else {
      break;
    }
  }
  // The writer ends the process once its write is whole; a closed console
  // is ended by the system in a few seconds whatever this returns.
  for (;;) ::Sleep(INFINITE);
}

}  // namespace

void SetFileToRemove(const wchar_t* path) noexcept {
  removes_file.store(false);
  if (path == nullptr) return;
  const std::wstring_view text(path);
  if (text.size() >= std::size(file_to_remove)) return;
  std::copy(text.begin(), text.end(), file_to_remove);
  file_to_remove[text.size()] = L'\0';
  removes_file.store(true);
}

void CatchStopSignals() { ::SetConsoleCtrlHandler(OnStop, TRUE); }

std::size_t AtomicOutputLimit() {
  // Writes of other processes come between the pieces a pipe takes.
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  return ::GetFileType(output) == FILE_TYPE_PIPE ? 4096 : 0;
}

void SetLineToErase(std::size_t columns) noexcept {
  line_to_erase.store(columns);
}

void EraseErrorLine(std::size_t columns) noexcept {
  if (columns == 0) return;
  static constexpr char kSpaces[] =
      "                                                                ";
  WriteError("\r");
  while (columns != 0) {
    const std::size_t count = std::min(columns, sizeof kSpaces - 1);
    if (!WriteError(std::string_view(kSpaces, count))) break;
    columns -= count;
  }
  WriteError("\r");
}

int WriteLines(StandardStream stream, std::string_view lines,
               char /*line_end*/) {
  int seen = kIdle;
  if (!state.compare_exchange_strong(seen, kWriting)) {
    for (;;) ::Sleep(INFINITE);  // the handler is ending the process
  }
  const int error = WriteText(stream, lines);
  seen = kWriting;
  if (!state.compare_exchange_strong(seen, kIdle)) End();
  return error;
}

}  // namespace quickfp
