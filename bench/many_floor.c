/* The floors for fingerprinting many files in one run: for each name of a
 * list, open, size, one read of at most 32765 bytes, close and the three sums,
 * in T threads that each take one contiguous chunk of the list. Nothing is
 * printed per file; one line of totals at the end keeps the work from being
 * optimised away. The way a file is opened and read is the floor's MODE:
 *   shared  open by whole path, fstat, pread, close; one descriptor table for
 *           all threads, as a plain threaded program has;
 *   own     the same, each thread with a table of its own
 *           (close_range(CLOSE_RANGE_UNSHARE));
 *   openat  a table of its own, each folder opened once, openat by name in it;
 *   ring    a table of its own; statx by name in the folder, then through
 *           io_uring OPENAT into a fixed slot, READ on it and CLOSE, linked,
 *           32 files a submission.
 * `many_floor drop LIST` instead drops the pages of LIST's files from the page
 * cache (POSIX_FADV_DONTNEED), their folders kept.
 * Usage: many_floor [-0] MODE LIST THREADS | many_floor [-0] drop LIST
 * (LIST: one name a line, or NUL-separated with -0; '-' is standard input). */
#define _GNU_SOURCE
#include <fcntl.h>
#include <liburing.h>
#include <linux/close_range.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "window_sums.h"

enum { kWindow = 32765, kBatch = 32 };

enum Mode { kShared, kOwn, kOpenat, kRing };

struct Chunk {
  enum Mode mode;
  char** names;
  size_t count;
  uint64_t total;  // sums and sizes of every file, added up
  size_t failed;   // files that could not be opened or read
};

static const int kOpenFlags = O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;

// A descriptor table of this thread's own, and none of the caller's files.
static void UnshareTable(void) {
  syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_UNSHARE);
}

static uint64_t Sums(const unsigned char* window, size_t n, int64_t size) {
  uint64_t sums[3] = {0, 0, 0};
  SumWindow(window, n, sums);
  return sums[0] + sums[1] + sums[2] + (uint64_t)size;
}

static size_t WindowLength(int64_t size) {
  return size < kWindow ? (size_t)size : kWindow;
}

// The folder of NAME open in *FOLDER (kept while names share it), and the
// name's last component; NULL if the folder cannot be opened.
static const char* InFolder(const char* name, int* folder, char* current,
                            size_t capacity) {
  const char* slash = strrchr(name, '/');
  const size_t length = slash == NULL ? 0 : (size_t)(slash - name);
  if (*folder < 0 || strlen(current) != length ||
      memcmp(current, name, length) != 0) {
    if (*folder >= 0) close(*folder);
    if (length >= capacity) return NULL;
    memcpy(current, name, length);
    current[length] = '\0';
    *folder =
        open(length == 0 ? "." : current, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (*folder < 0) return NULL;
  }
  return slash == NULL ? name : slash + 1;
}

// shared, own and openat: one file after the other, synchronously.
static void Synchronous(struct Chunk* chunk, unsigned char* window) {
  uint64_t total = 0;
  size_t failed = 0;
  int folder = -1;
  char current[4096] = "";
  for (size_t f = 0; f < chunk->count; ++f) {
    int fd;
    if (chunk->mode == kOpenat) {
      const char* base =
          InFolder(chunk->names[f], &folder, current, sizeof current);
      fd = base == NULL ? -1 : openat(folder, base, kOpenFlags);
    } else {
      fd = open(chunk->names[f], kOpenFlags);
    }
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
      if (fd >= 0) close(fd);
      ++failed;
      continue;
    }
    const size_t n = WindowLength(st.st_size);
    const ssize_t got = pread(fd, window, n, 0);
    close(fd);
    if (got != (ssize_t)n) {
      ++failed;
      continue;
    }
    total += Sums(window, n, st.st_size);
  }
  if (folder >= 0) close(folder);
  chunk->total = total;
  chunk->failed = failed;
}

// ring: kBatch files a submission, each open, read and close linked in a
// slot of its own; the closes' completions end a batch.
static void Ring(struct Chunk* chunk, unsigned char* windows) {
  struct io_uring ring;
  if (io_uring_queue_init(4 * kBatch, &ring, 0) != 0 ||
      io_uring_register_files_sparse(&ring, kBatch) != 0) {
    chunk->failed = chunk->count;
    return;
  }
  uint64_t total = 0;
  size_t failed = 0;
  int folder = -1;
  char current[4096] = "";
  int64_t sizes[kBatch];
  size_t lengths[kBatch];
  ssize_t got[kBatch];
  for (size_t begin = 0, end = 0; begin < chunk->count; begin = end) {
    // A batch keeps to one folder: its opens are submitted in it.
    end = begin + 1;
    const char* slash = strrchr(chunk->names[begin], '/');
    const size_t folder_length =
        slash == NULL ? 0 : (size_t)(slash - chunk->names[begin]);
    while (end < chunk->count && end - begin < kBatch &&
           strncmp(chunk->names[end], chunk->names[begin], folder_length) ==
               0 &&
           strchr(chunk->names[end] + folder_length + (slash != NULL), '/') ==
               NULL) {
      ++end;
    }
    unsigned closes = 0;
    for (size_t f = begin; f < end; ++f) {
      const unsigned slot = (unsigned)(f - begin);
      got[slot] = -1;
      const char* base =
          InFolder(chunk->names[f], &folder, current, sizeof current);
      struct statx st;
      if (base == NULL ||
          statx(folder, base, AT_SYMLINK_NOFOLLOW, STATX_SIZE, &st) != 0) {
        sizes[slot] = -1;
        continue;
      }
      sizes[slot] = (int64_t)st.stx_size;
      lengths[slot] = WindowLength(sizes[slot]);
      struct io_uring_sqe* sqe = io_uring_get_sqe(&ring);
      // A direct descriptor has no O_CLOEXEC: it is in no table to inherit.
      io_uring_prep_openat_direct(sqe, folder, base, kOpenFlags & ~O_CLOEXEC, 0,
                                  slot);
      sqe->flags |= IOSQE_IO_LINK | IOSQE_CQE_SKIP_SUCCESS;
      sqe->user_data = 0;
      sqe = io_uring_get_sqe(&ring);
      io_uring_prep_read(sqe, (int)slot, windows + (size_t)slot * 32768,
                         (unsigned)lengths[slot], 0);
      sqe->flags |= IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
      sqe->user_data = 1 + slot;
      sqe = io_uring_get_sqe(&ring);
      io_uring_prep_close_direct(sqe, slot);
      sqe->user_data = 1 + kBatch + slot;
      ++closes;
    }
    io_uring_submit(&ring);
    while (closes > 0) {
      struct io_uring_cqe* cqe;
      if (io_uring_wait_cqe(&ring, &cqe) != 0) break;
      const uint64_t what = cqe->user_data;
      if (what > kBatch) {
        --closes;
      } else if (what > 0) {
        got[what - 1] = cqe->res;
      }
      io_uring_cqe_seen(&ring, cqe);
    }
    for (size_t f = begin; f < end; ++f) {
      const unsigned slot = (unsigned)(f - begin);
      if (sizes[slot] < 0 || got[slot] != (ssize_t)lengths[slot]) {
        ++failed;
        continue;
      }
      total += Sums(windows + (size_t)slot * 32768, lengths[slot], sizes[slot]);
    }
  }
  if (folder >= 0) close(folder);
  io_uring_queue_exit(&ring);
  chunk->total = total;
  chunk->failed = failed;
}

static void* Fingerprint(void* argument) {
  struct Chunk* chunk = argument;
  if (chunk->mode != kShared) UnshareTable();
  // Page-aligned: the kernel's copy into a window off a 32-byte boundary
  // costs a third more, at an odd address twice as much.
  const size_t windows = chunk->mode == kRing ? kBatch : 1;
  unsigned char* window = aligned_alloc(4096, windows * 32768);
  if (window == NULL) return NULL;
  if (chunk->mode == kRing) {
    Ring(chunk, window);
  } else {
    Synchronous(chunk, window);
  }
  free(window);
  return NULL;
}

// The whole of FD's bytes, NUL-terminated; *SIZE is their count.
static char* ReadAll(int fd, size_t* size) {
  size_t capacity = 1 << 20;
  size_t used = 0;
  char* text = malloc(capacity + 1);
  for (;;) {
    if (text == NULL) return NULL;
    const ssize_t got = read(fd, text + used, capacity - used);
    if (got < 0) return NULL;
    if (got == 0) break;
    used += (size_t)got;
    if (used == capacity) text = realloc(text, (capacity *= 2) + 1);
  }
  text[used] = '\0';
  *size = used;
  return text;
}

static int Drop(char** names, size_t n) {
  size_t failed = 0;
  for (size_t f = 0; f < n; ++f) {
    const int fd = open(names[f], kOpenFlags);
    if (fd < 0 || posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) ++failed;
    if (fd >= 0) close(fd);
  }
  return failed != 0;
}

int main(int argc, char** argv) {
  const char separator = argc > 1 && strcmp(argv[1], "-0") == 0 ? '\0' : '\n';
  const int first = separator == '\0' ? 2 : 1;
  static const char* const kModes[] = {"shared", "own", "openat", "ring"};
  const int drop = argc == first + 2 && strcmp(argv[first], "drop") == 0;
  int mode = -1;
  for (int m = 0; argc == first + 3 && m < 4; ++m) {
    if (strcmp(argv[first], kModes[m]) == 0) mode = m;
  }
  if (!drop && (mode < 0 || atoi(argv[first + 2]) < 1)) {
    fputs(
        "usage: many_floor [-0] shared|own|openat|ring LIST THREADS\n"
        "       many_floor [-0] drop LIST\n",
        stderr);
    return 2;
  }
  const char* list = argv[first + 1];
  const int fd = strcmp(list, "-") == 0 ? 0 : open(list, O_RDONLY);
  size_t size = 0;
  char* text = fd < 0 ? NULL : ReadAll(fd, &size);
  if (text == NULL) {
    perror(list);
    return 1;
  }

  size_t count = 0;
  for (size_t i = 0; i < size; ++i) count += text[i] == separator;
  if (size > 0 && text[size - 1] != separator) ++count;
  char** names = malloc((count + 1) * sizeof *names);
  size_t n = 0;
  for (char* name = text; name < text + size;) {
    char* end = memchr(name, separator, (size_t)(text + size - name));
    if (end == NULL) end = text + size;
    *end = '\0';
    names[n++] = name;
    name = end + 1;
  }
  if (drop) return Drop(names, n);

  const size_t threads = (size_t)atoi(argv[first + 2]);
  struct Chunk* chunks = calloc(threads, sizeof *chunks);
  pthread_t* ids = calloc(threads, sizeof *ids);
  for (size_t t = 0; t < threads; ++t) {
    const size_t begin = n * t / threads;
    chunks[t].mode = (enum Mode)mode;
    chunks[t].names = names + begin;
    chunks[t].count = n * (t + 1) / threads - begin;
    if (pthread_create(&ids[t], NULL, Fingerprint, &chunks[t]) != 0) return 1;
  }
  uint64_t total = 0;
  size_t failed = 0;
  for (size_t t = 0; t < threads; ++t) {
    pthread_join(ids[t], NULL);
    total += chunks[t].total;
    failed += chunks[t].failed;
  }
  printf("%zu files, %zu failed, total %llu\n", n, failed,
         (unsigned long long)total);
  return failed != 0;
}
