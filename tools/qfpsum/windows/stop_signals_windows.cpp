// The stop signals on Windows: Ctrl+C, Ctrl+Break and a closed console come
// to a handler on a thread of their own; the process then ends as Ctrl+C
// ends it, with STATUS_CONTROL_C_EXIT, once no write is under way.
#include <windows.h>

#include <atomic>

#include "name_bytes.h"
#include "stop_signals.h"

namespace quickfp {

namespace {

// As on POSIX: kIdle -> kWriting -> kIdle by the writer; kIdle -> kStopping
// and kWriting -> kWritingStopped by the handler.
enum State : int { kIdle, kWriting, kWritingStopped, kStopping };

std::atomic<int> state{kIdle};

constexpr UINT kStoppedStatus = 0xC000013A;  // STATUS_CONTROL_C_EXIT

[[noreturn]] void End() { ::ExitProcess(kStoppedStatus); }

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

void CatchStopSignals() { ::SetConsoleCtrlHandler(OnStop, TRUE); }

int WriteLines(StandardStream stream, std::string_view lines) {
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
