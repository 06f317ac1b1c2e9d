/* The floor for fingerprinting many files in one run: for each name of a list,
 * open, fstat, one pread of at most 32765 bytes, close and the three sums, in
 * T threads that each take one contiguous chunk of the list. Nothing is printed
 * per file; one line of totals at the end keeps the work from being optimised
 * away. Usage: many_floor [-0] LIST THREADS (LIST: one name a line, or
 * NUL-separated with -0; '-' is standard input). */
#include <fcntl.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "window_sums.h"

enum { kWindow = 32765 };

struct Chunk {
  char** names;
  size_t count;
  uint64_t total;  // sums and sizes of every file, added up
  size_t failed;   // files that could not be opened or read
};

static void* Fingerprint(void* argument) {
  struct Chunk* chunk = argument;
  // Page-aligned: the kernel's copy into a window off a 32-byte boundary
  // costs a third more, at an odd address twice as much.
  unsigned char* window = aligned_alloc(4096, 32768);
  if (window == NULL) return NULL;
  // Counted in locals: the chunks of two threads may share a cache line.
  uint64_t total = 0;
  size_t failed = 0;
  for (size_t f = 0; f < chunk->count; ++f) {
    const int fd =
        open(chunk->names[f], O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
      if (fd >= 0) close(fd);
      ++failed;
      continue;
    }
    const size_t n = st.st_size < kWindow ? (size_t)st.st_size : kWindow;
    const ssize_t got = pread(fd, window, n, 0);
    close(fd);
    if (got != (ssize_t)n) {
      ++failed;
      continue;
    }
    uint64_t sums[3] = {0, 0, 0};
    SumWindow(window, n, sums);
    total += sums[0] + sums[1] + sums[2] + (uint64_t)st.st_size;
  }
  chunk->total = total;
  chunk->failed = failed;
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

int main(int argc, char** argv) {
  const char separator = argc > 1 && strcmp(argv[1], "-0") == 0 ? '\0' : '\n';
  const int first = separator == '\0' ? 2 : 1;
  if (argc != first + 2 || atoi(argv[first + 1]) < 1) {
    fputs("usage: many_floor [-0] LIST THREADS\n", stderr);
    return 2;
  }
  const size_t threads = (size_t)atoi(argv[first + 1]);
  const int fd =
      strcmp(argv[first], "-") == 0 ? 0 : open(argv[first], O_RDONLY);
  size_t size = 0;
  char* text = fd < 0 ? NULL : ReadAll(fd, &size);
  if (text == NULL) {
    perror(argv[first]);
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

  struct Chunk* chunks = calloc(threads, sizeof *chunks);
  pthread_t* ids = calloc(threads, sizeof *ids);
  for (size_t t = 0; t < threads; ++t) {
    const size_t begin = n * t / threads;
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
