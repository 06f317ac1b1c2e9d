// A file replaced whole or not at all on POSIX: open(2) with O_EXCL beside
// it, fsync(2), rename(2), and fsync(2) of the folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "file_replacement.h"
#include "retry_posix.h"
#include "stop_signals.h"

namespace quickfp {

namespace {

constexpr int kTries = 100;  // names taken by other files before giving up

// Six letters or digits that differ from run to run and from try to try.
std::string Suffix(unsigned long long seed) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    suffix.push_back(kLetters[seed % (sizeof(kLetters) - 1)]);
    seed /= sizeof(kLetters) - 1;
  }
  return suffix;
}

// The folder of `path`, "." for a name without one.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::optional<FileReplacement> FileReplacement::Begin(const NativeString& given,
                                                      int& error) {
  // The file a link names is replaced, and the link stays.
  char* resolved = ::realpath(given.c_str(), nullptr);
  if (resolved == nullptr) {
    error = errno;
    return std::nullopt;
  }
  const NativeString path(resolved);
  std::free(resolved);
  struct stat old = {};
  if (::stat(path.c_str(), &old) != 0) {
    error = errno;
    return std::nullopt;
  }
  if (!S_ISREG(old.st_mode)) {
    error = EINVAL;
    return std::nullopt;
  }
  timespec now = {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  unsigned long long seed =
      static_cast<unsigned long long>(now.tv_nsec) * 2654435761ULL ^
      static_cast<unsigned long long>(::getpid()) << 20;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    NativeString temporary = ReplacementName(path, Suffix(seed));
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // Marked for removal before it exists: a stop between the two removes
    // nothing, or the file just made.
    SetFileToRemove(temporary.c_str());
    const int fd = RetryOnInterrupt([&] {
      return ::open(temporary.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
    });
    if (fd < 0) {
      SetFileToRemove(nullptr);
      if (errno == EEXIST) continue;
      error = errno;
      return std::nullopt;
    }
    FileReplacement replacement(path, std::move(temporary), fd);
    // The owner first: a change of owner clears the set-user-ID bits that
    // the mode then gives back. An owner the user may not give stays the
    // user's, as with GNU sed -i.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        [[maybe_unused]] const int ignored = ::fchown(fd, -1, old.st_gid);
      }
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
      error = errno;
      return std::nullopt;  // the new file is removed by the destructor
    }
    return replacement;
  }
  error = EEXIST;
  return std::nullopt;
}

FileReplacement::~FileReplacement() {
  int error = 0;
  Close(error);
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    SetFileToRemove(nullptr);
  }
}

bool FileReplacement::Close(int& error) {
  if (handle_ < 0) return true;
  const int fd = static_cast<int>(handle_);
  handle_ = -1;
  // After close(2) fails with EINTR the descriptor is gone on Linux: never
  // closed twice.
  if (::close(fd) != 0 && errno != EINTR) {
    error = errno;
    return false;
  }
  return true;
}

bool FileReplacement::Write(std::string_view bytes, int& error) {
  const int fd = static_cast<int>(handle_);
  while (!bytes.empty()) {
    const ssize_t done = RetryOnInterrupt(
        [&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (done < 0) {
      error = errno;
      return false;
    }
    if (done == 0) {
      error = EIO;  // no progress: never spin
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
  return true;
}

bool FileReplacement::Commit(int& error) {
  if (RetryOnInterrupt([&] { return ::fsync(static_cast<int>(handle_)); }) !=
      0) {
    error = errno;
    return false;
  }
  if (!Close(error)) return false;
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
    error = errno;
    return false;
  }
  temporary_.clear();
  SetFileToRemove(nullptr);
  // The rename is durable once the folder that holds it is.
  const int folder =
      ::open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    error = errno;
    return false;
  }
  const int synced = RetryOnInterrupt([&] { return ::fsync(folder); });
  const int sync_error = errno;
  ::close(folder);
  // EINVAL: a file system that has no sync of folders.
  if (synced != 0 && sync_error != EINVAL) {
    error = sync_error;
    return false;
  }
  return true;
}

}  // namespace quickfp
