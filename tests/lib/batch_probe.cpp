// A program that runs one batch over its arguments and writes a line a
// result, for the tests that need a process of its own: limits, refused
// threads, memory that runs out (linked with the failing allocator), peak
// memory. Writes with no allocation of its own, so that what runs out is
// the batch's.
//
// Usage: batch_probe [--jobs N] [--nofile N] [--hold N] [--rss] PATH...
// A line a result: "ok FINGERPRINT SIZE PATH", or "open|read|short ERROR
// PATH". Exit status 0 once every path is done, 3 when memory ran out, 4 when
// a thread could not start, 5 for any other failure; with --rss, standard
// error gets "rss KIB" at the end.
#include <quickfp/batch.h>
#include <sys/resource.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>

namespace {

char buffer[1 << 16];
std::size_t used = 0;

void WriteAll(int fd, const char* text, std::size_t length) {
  for (std::size_t done = 0; done < length;) {
    const ssize_t wrote = ::write(fd, text + done, length - done);
    if (wrote <= 0) std::_Exit(6);
    done += static_cast<std::size_t>(wrote);
  }
}

void Flush() {
  WriteAll(1, buffer, used);
  used = 0;
}

void Put(const char* text, std::size_t length) {
  if (used + length > sizeof buffer) Flush();
  if (length > sizeof buffer) std::_Exit(6);
  std::memcpy(buffer + used, text, length);
  used += length;
}

void Put(const char* text) { Put(text, std::strlen(text)); }

void Put(long long number) {
  char text[24];
  const char* end = std::to_chars(text, text + sizeof text, number).ptr;
  Put(text, static_cast<std::size_t>(end - text));
}

void Complain(const char* what) {
  Flush();
  WriteAll(2, "batch_probe: ", 13);
  WriteAll(2, what, std::strlen(what));
  WriteAll(2, "\n", 1);
}

}  // namespace

int main(int argc, char** argv) {
  quickfp::BatchOptions options;
  bool rss = false;
  int first = 1;
  for (; first + 1 < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
    const char* name = argv[first];
    if (std::strcmp(name, "--rss") == 0) {
      rss = true;
      continue;
    }
    const long value = std::strtol(argv[++first], nullptr, 10);
    if (std::strcmp(name, "--jobs") == 0) {
      options.jobs = static_cast<unsigned>(value);
    } else if (std::strcmp(name, "--nofile") == 0) {
      const rlimit limit{static_cast<rlim_t>(value),
                         static_cast<rlim_t>(value)};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 5;
    } else if (std::strcmp(name, "--hold") == 0) {
      // Descriptors the rest of a process holds: lists, folders of a walk.
      for (long i = 0; i < value; ++i) {
        if (::dup(2) < 0) return 5;
      }
    } else {
      return 5;
    }
  }
  int next = first;
  int status = 0;
  try {
    quickfp::FingerprintBatch(
        [&](quickfp::PathText& path) {
          if (next == argc) return false;
          path = argv[next++];
          return true;
        },
        [](const quickfp::PathText& path, const quickfp::FileResult& result) {
          switch (result.status) {
            case quickfp::FileStatus::kOk:
              Put("ok ");
              Put(result.fingerprint.data(), result.fingerprint.size());
              Put(" ");
              Put(result.size);
              break;
            case quickfp::FileStatus::kOpenFailed:
              Put("open ");
              Put(result.error);
              break;
            case quickfp::FileStatus::kReadFailed:
              Put("read ");
              Put(result.error);
              break;
            case quickfp::FileStatus::kShortFile:
              Put("short 0");
              break;
          }
          Put(" ");
          Put(path.data(), path.size());
          Put("\n");
        },
        options);
    Flush();
  } catch (const std::bad_alloc& failure) {
    Complain(failure.what());
    status = 3;
  } catch (const std::system_error& failure) {
    Complain(failure.what());
    status = 4;
  } catch (const std::exception& failure) {
    Complain(failure.what());
    status = 5;
  }
  if (rss) {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    char text[40] = "rss ";
    char* end =
        std::to_chars(text + 4, text + sizeof text - 1, usage.ru_maxrss).ptr;
    *end++ = '\n';
    WriteAll(2, text, static_cast<std::size_t>(end - text));
  }
  return status;
}
