// Files for the library's tests on POSIX: bytes that differ with their
// offset, so that a read at a wrong offset shows in the fingerprint, and
// files put out of the page cache, whole or from an offset on, so that reads
// go through the ring.
#ifndef QUICKFP_TESTS_LIB_FILE_FIXTURE_POSIX_H_
#define QUICKFP_TESTS_LIB_FILE_FIXTURE_POSIX_H_

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quickfp::testing_support {

/// `size` bytes, each a function of its offset and of `seed`.
inline std::string PositionBytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 7 + i / 4096 * 13 + seed) % 251);
  }
  return bytes;
}

/// A fresh directory under `parent`, removed with the object.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::filesystem::path& parent) {
    std::string pattern = parent / "quickfp-lib-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  [[nodiscard]] const std::filesystem::path& Path() const { return path_; }

  /// Writes `bytes` to the file `name` in the directory.
  [[nodiscard]] std::filesystem::path File(const std::string& name,
                                           const std::string& bytes) const {
    std::filesystem::path path = path_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

 private:
  std::filesystem::path path_;
};

/// Puts the file's pages out of the page cache but its first `kept` bytes
/// (a multiple of the page size), read back in alone; false when the cache
/// does not show that (a file system that keeps every page, such as tmpfs).
inline bool DropFromPageCache(const std::filesystem::path& path, off_t kept) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::fdatasync(fd);
  // Whole, since the cache may hold the file in one large folio; then the
  // kept bytes read with no read-ahead.
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  std::vector<char> start(static_cast<std::size_t>(kept));
  bool dropped =
      ::pread(fd, start.data(), start.size(), 0) == static_cast<ssize_t>(kept);
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (dropped && size > kept) {
    void* map = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ,
                       MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
      dropped = false;
    } else {
      const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
      const std::size_t pages =
          (static_cast<std::size_t>(size) + page - 1) / page;
      std::vector<unsigned char> resident(pages);
      dropped =
          ::mincore(map, static_cast<std::size_t>(size), resident.data()) == 0;
      // From the second page at least: valgrind reads the first page of
      // each file mapped, this check's own mapping too.
      for (std::size_t i =
               std::max<std::size_t>(static_cast<std::size_t>(kept) / page, 1);
           dropped && i < pages; ++i) {
        dropped = (resident[i] & 1) == 0;
      }
      ::munmap(map, static_cast<std::size_t>(size));
    }
  }
  ::close(fd);
  return dropped;
}

}  // namespace quickfp::testing_support

#endif  // QUICKFP_TESTS_LIB_FILE_FIXTURE_POSIX_H_
