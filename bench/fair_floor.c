/* The fair floors for many files in one run, and the tools of the fair
 * benchmark. Each floor does what qfpsum does for a file (open it in its
 * folder, size it by its descriptor, read at most 32765 bytes, close, the
 * three sums) and prints the line qfpsum prints ("SUMS SIZE  NAME"), its
 * threads claiming 16 files at a time from one atomic counter, as the
 * batch's claims do, each thread with a descriptor table of its own:
 *   list LIST THREADS [AHEAD]  the names of LIST (one a line), opened by
 *                       path;
 *   walk ROOT THREADS [AHEAD]  the files under ROOT, each folder listed by
 *                       the thread that takes it, its names in byte order;
 *                       with AHEAD, each thread opens its next AHEAD files
 *                       and asks for their first bytes at once
 *                       (POSIX_FADV_WILLNEED) before it reads the first of
 *                       them: reads in flight while the disk serves them,
 *                       as the batch's ring keeps them;
 *   limit LIST THREADS  the machine's limit: the list's work without the
 *                       lines, one thread pinned to each CPU, timed from a
 *                       barrier; prints "FILES SECONDS".
 * And for the harness:
 *   drop LIST           drops the files' pages from the page cache;
 *   resident LIST       prints the share of the files' pages in the cache;
 *   layout LIST         prints the share of files that start on the disk
 *                       where the one before them ends (FIEMAP), and the
 *                       files it could map. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <pthread.h>
#include <sched.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "window_sums.h"

enum { kWindow = 32765, kClaim = 16, kOut = 1 << 16, kMostAhead = 256 };

static const int kOpenFlags = O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;

static char** names;
static size_t name_count;
static atomic_size_t next_name;
static unsigned ahead = 1;  // files a thread opens before it reads one
static pthread_mutex_t out_lock = PTHREAD_MUTEX_INITIALIZER;

// A thread's lines, written whole to standard output as its buffer fills.
struct Out {
  char bytes[kOut];
  size_t used;
};

static void Flush(struct Out* out) {
  pthread_mutex_lock(&out_lock);
  for (size_t at = 0; at < out->used;) {
    ssize_t n = write(1, out->bytes + at, out->used - at);
    if (n <= 0) exit(2);
    at += (size_t)n;
  }
  pthread_mutex_unlock(&out_lock);
  out->used = 0;
}

// Reads the file open at FD and appends its line for NAME (after PREFIX and
// a '/' where PREFIX is given); with no OUT, only sums.
static uint64_t DoFile(int fd, const char* prefix, const char* name,
                       unsigned char* window, struct Out* out) {
  struct stat st;
  uint64_t sums[3] = {0, 0, 0};
  if (fd < 0) return 0;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return 0;
  }
  size_t want = st.st_size < kWindow ? (size_t)st.st_size : kWindow;
  ssize_t got = want ? pread(fd, window, want, 0) : 0;
  close(fd);
  if (got != (ssize_t)want) return 0;
  SumWindow(window, want, sums);
  if (out == NULL) return sums[0] + sums[1] + sums[2] + (uint64_t)st.st_size;
  if (out->used + 4096 + strlen(name) + (prefix ? strlen(prefix) : 0) > kOut) {
    Flush(out);
  }
  char* at = out->bytes + out->used;
  at += sprintf(at, "%llu%llu%llu %lld  ", (unsigned long long)sums[0],
                (unsigned long long)sums[1], (unsigned long long)sums[2],
                (long long)st.st_size);
  if (prefix) at += sprintf(at, "%s/", prefix);
  at += sprintf(at, "%s\n", name);
  out->used = (size_t)(at - out->bytes);
  return 1;
}

// Opens NAME in DIR (AT_FDCWD for a path) and, with reads ahead, asks the
// kernel to read its first bytes now.
static int OpenAhead(int dir, const char* name) {
  int fd = openat(dir, name, kOpenFlags);
  if (fd >= 0 && ahead > 1) {
    posix_fadvise(fd, 0, kWindow, POSIX_FADV_WILLNEED);
  }
  return fd;
}

static void UnshareTable(void) {
  syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_UNSHARE);
}

static void* ListThread(void* arg) {
  (void)arg;
  UnshareTable();
  static _Thread_local unsigned char window[kWindow]
      __attribute__((aligned(4096)));
  struct Out* out = malloc(sizeof *out);
  out->used = 0;
  const size_t claim = ahead > kClaim ? ahead : kClaim;
  int fds[kMostAhead];
  for (;;) {
    size_t first = atomic_fetch_add(&next_name, claim);
    if (first >= name_count) break;
    size_t last = first + claim < name_count ? first + claim : name_count;
    for (size_t at = first; at < last; at += ahead) {
      size_t end = at + ahead < last ? at + ahead : last;
      for (size_t i = at; i < end; ++i)
        fds[i - at] = OpenAhead(AT_FDCWD, names[i]);
      for (size_t i = at; i < end; ++i) {
        DoFile(fds[i - at], NULL, names[i], window, out);
      }
    }
  }
  Flush(out);
  free(out);
  return NULL;
}

// The limit: folders opened once each, files opened in them, no lines.
static pthread_barrier_t start_line;
static struct timespec started;
static atomic_uint_fast64_t total;

static void* LimitThread(void* arg) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET((int)(intptr_t)arg, &one);
  pthread_setaffinity_np(pthread_self(), sizeof one, &one);
  UnshareTable();
  static _Thread_local unsigned char window[kWindow]
      __attribute__((aligned(4096)));
  char folder[4096] = "";
  int folder_fd = -1;
  uint64_t sum = 0;
  pthread_barrier_wait(&start_line);
  if ((intptr_t)arg == 0) clock_gettime(CLOCK_MONOTONIC, &started);
  for (;;) {
    size_t first = atomic_fetch_add(&next_name, kClaim);
    if (first >= name_count) break;
    size_t last = first + kClaim < name_count ? first + kClaim : name_count;
    for (size_t i = first; i < last; ++i) {
      const char* slash = strrchr(names[i], '/');
      size_t length = slash ? (size_t)(slash - names[i]) : 0;
      if (folder_fd < 0 || strncmp(folder, names[i], length) != 0 ||
          folder[length] != '\0') {
        if (folder_fd >= 0) close(folder_fd);
        memcpy(folder, names[i], length);
        folder[length] = '\0';
        folder_fd = open(length ? folder : ".", O_PATH | O_DIRECTORY);
      }
      const char* name = slash ? slash + 1 : names[i];
      sum +=
          DoFile(openat(folder_fd, name, kOpenFlags), NULL, name, window, NULL);
    }
  }
  atomic_fetch_add(&total, sum);
  return NULL;
}

// The walk: folders to list, taken by whichever thread is free.
static pthread_mutex_t walk_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t walk_more = PTHREAD_COND_INITIALIZER;
static char** folders;
static size_t folder_count, folder_room, folders_busy;

static void PushFolder(char* path) {
  pthread_mutex_lock(&walk_lock);
  if (folder_count == folder_room) {
    folder_room = folder_room ? 2 * folder_room : 1024;
    folders = realloc(folders, folder_room * sizeof *folders);
  }
  folders[folder_count++] = path;
  pthread_cond_signal(&walk_more);
  pthread_mutex_unlock(&walk_lock);
}

static int ByName(const void* a, const void* b) {
  return strcmp((*(const struct dirent* const*)a)->d_name,
                (*(const struct dirent* const*)b)->d_name);
}

static void* WalkThread(void* arg) {
  (void)arg;
  UnshareTable();
  static _Thread_local unsigned char window[kWindow]
      __attribute__((aligned(4096)));
  struct Out* out = malloc(sizeof *out);
  out->used = 0;
  for (;;) {
    pthread_mutex_lock(&walk_lock);
    while (folder_count == 0 && folders_busy != 0) {
      pthread_cond_wait(&walk_more, &walk_lock);
    }
    if (folder_count == 0) {
      pthread_cond_broadcast(&walk_more);
      pthread_mutex_unlock(&walk_lock);
      break;
    }
    char* path = folders[--folder_count];
    ++folders_busy;
    pthread_mutex_unlock(&walk_lock);
    DIR* dir = opendir(path);
    if (dir != NULL) {
      struct dirent** entries = NULL;
      size_t count = 0, room = 0;
      for (struct dirent* e; (e = readdir(dir)) != NULL;) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) {
          continue;
        }
        if (count == room) {
          room = room ? 2 * room : 256;
          entries = realloc(entries, room * sizeof *entries);
        }
        size_t size = offsetof(struct dirent, d_name) + strlen(e->d_name) + 1;
        entries[count] = malloc(size);
        memcpy(entries[count++], e, size);
      }
      qsort(entries, count, sizeof *entries, ByName);
      int fds[kMostAhead];
      for (size_t at = 0; at < count; at += ahead) {
        size_t end = at + ahead < count ? at + ahead : count;
        for (size_t i = at; i < end; ++i) {
          if (entries[i]->d_type != DT_DIR) {
            fds[i - at] = OpenAhead(dirfd(dir), entries[i]->d_name);
          }
        }
        for (size_t i = at; i < end; ++i) {
          struct dirent* e = entries[i];
          if (e->d_type == DT_DIR) {
            char* sub = malloc(strlen(path) + strlen(e->d_name) + 2);
            sprintf(sub, "%s/%s", path, e->d_name);
            PushFolder(sub);
          } else {
            DoFile(fds[i - at], path, e->d_name, window, out);
          }
          free(e);
        }
      }
      free(entries);
      closedir(dir);
    }
    free(path);
    pthread_mutex_lock(&walk_lock);
    if (--folders_busy == 0 && folder_count == 0) {
      pthread_cond_broadcast(&walk_more);
    }
    pthread_mutex_unlock(&walk_lock);
  }
  Flush(out);
  free(out);
  return NULL;
}

static void ReadList(const char* path) {
  FILE* list = fopen(path, "r");
  if (list == NULL) {
    perror(path);
    exit(2);
  }
  size_t room = 0;
  char* line = NULL;
  size_t line_room = 0;
  for (ssize_t n; (n = getline(&line, &line_room, list)) > 0;) {
    if (line[n - 1] == '\n') line[--n] = '\0';
    if (n == 0) continue;
    if (name_count == room) {
      room = room ? 2 * room : 4096;
      names = realloc(names, room * sizeof *names);
    }
    names[name_count++] = strdup(line);
  }
  free(line);
  fclose(list);
}

static void Run(void* (*thread)(void*), unsigned threads, int pinned) {
  pthread_t* ids = calloc(threads, sizeof *ids);
  cpu_set_t cpus;
  int cpu_of[CPU_SETSIZE];
  int cpu_count = 0;
  sched_getaffinity(0, sizeof cpus, &cpus);
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &cpus)) cpu_of[cpu_count++] = c;
  }
  for (unsigned i = 0; i < threads; ++i) {
    intptr_t arg = pinned ? cpu_of[i % (unsigned)cpu_count] : 0;
    if (pinned && i == 0) arg = cpu_of[0];
    pthread_create(&ids[i], NULL, thread, (void*)arg);
  }
  for (unsigned i = 0; i < threads; ++i) pthread_join(ids[i], NULL);
  free(ids);
}

// FIEMAP's first and last extents of the file at PATH; 0 where unmapped.
static int Extents(const char* path, uint64_t* first, uint64_t* end) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  enum { kMost = 64 };
  struct {
    struct fiemap map;
    struct fiemap_extent extents[kMost];
  } request;
  memset(&request, 0, sizeof request);
  request.map.fm_length = ~0ULL;
  request.map.fm_extent_count = kMost;
  int ok = ioctl(fd, FS_IOC_FIEMAP, &request) == 0 &&
           request.map.fm_mapped_extents > 0;
  if (ok) {
    const struct fiemap_extent* last =
        &request.extents[request.map.fm_mapped_extents - 1];
    *first = request.extents[0].fe_physical;
    *end = last->fe_physical + last->fe_length;
  }
  close(fd);
  return ok;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr,
            "usage: fair_floor list|walk ARG THREADS [AHEAD] | "
            "limit LIST THREADS | drop|resident|layout LIST\n");
    return 2;
  }
  const char* mode = argv[1];
  unsigned threads = argc > 3 ? (unsigned)atoi(argv[3]) : 1;
  if (threads == 0) threads = 1;
  if (argc > 4) ahead = (unsigned)atoi(argv[4]);
  if (ahead < 1 || ahead > kMostAhead) ahead = 1;
  if (strcmp(mode, "walk") == 0) {
    size_t length = strlen(argv[2]);
    while (length > 1 && argv[2][length - 1] == '/') argv[2][--length] = '\0';
    PushFolder(strdup(argv[2]));
    Run(WalkThread, threads, 0);
    return 0;
  }
  ReadList(argv[2]);
  if (strcmp(mode, "list") == 0) {
    Run(ListThread, threads, 0);
  } else if (strcmp(mode, "limit") == 0) {
    pthread_barrier_init(&start_line, NULL, threads);
    Run(LimitThread, threads, 1);
    struct timespec ended;
    clock_gettime(CLOCK_MONOTONIC, &ended);
    double seconds = (double)(ended.tv_sec - started.tv_sec) +
                     (double)(ended.tv_nsec - started.tv_nsec) / 1e9;
    printf("%zu %.6f %llu\n", name_count, seconds,
           (unsigned long long)atomic_load(&total) % 10);
  } else if (strcmp(mode, "drop") == 0 || strcmp(mode, "resident") == 0) {
    const int drop = strcmp(mode, "drop") == 0;
    size_t pages = 0, in_cache = 0;
    const long page = sysconf(_SC_PAGESIZE);
    for (size_t i = 0; i < name_count; ++i) {
      int fd = open(names[i], O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      struct stat st;
      if (drop) {
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
      } else if (fstat(fd, &st) == 0 && st.st_size > 0) {
        size_t n = ((size_t)st.st_size + (size_t)page - 1) / (size_t)page;
        void* map =
            mmap(NULL, (size_t)st.st_size, PROT_READ, MAP_SHARED, fd, 0);
        unsigned char vec[1024];
        if (map != MAP_FAILED && n <= sizeof vec &&
            mincore(map, (size_t)st.st_size, vec) == 0) {
          for (size_t p = 0; p < n; ++p) in_cache += vec[p] & 1;
          pages += n;
        }
        if (map != MAP_FAILED) munmap(map, (size_t)st.st_size);
      }
      close(fd);
    }
    if (!drop) printf("%.4f\n", pages ? (double)in_cache / (double)pages : 1.0);
  } else if (strcmp(mode, "layout") == 0) {
    size_t mapped = 0, contiguous = 0;
    uint64_t previous_end = 0;
    for (size_t i = 0; i < name_count; ++i) {
      uint64_t first = 0, end = 0;
      if (!Extents(names[i], &first, &end)) continue;
      if (mapped != 0 && first == previous_end) ++contiguous;
      ++mapped;
      previous_end = end;
    }
    printf("%.4f %zu\n",
           mapped > 1 ? (double)contiguous / (double)(mapped - 1) : 0.0,
           mapped);
  } else {
    fprintf(stderr, "fair_floor: no mode %s\n", mode);
    return 2;
  }
  return 0;
}
