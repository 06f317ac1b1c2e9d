/* The floor for one quickfp.fingerprint() call: the system calls it makes
 * (open, fstat, one read of the window, close), made from C with nothing
 * around them, beside stat(2) and the parts of the four; and two io_uring
 * forms of them, one submission for several calls. Rounds of each in turn,
 * medians, in µs a call, one "name value" line each.
 * Usage: one_call_floor PATH ROUNDS CALLS */
#define _GNU_SOURCE
#include <fcntl.h>
#include <liburing.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { kWindow = 32765, kFlags = O_RDONLY | O_NOCTTY | O_NONBLOCK };

static const char* path;
static unsigned char window[kWindow] __attribute__((aligned(4096)));
static struct io_uring ring;

static size_t WindowLength(off_t size) {
  return size < kWindow ? (size_t)size : kWindow;
}

static void Stat(void) {
  struct stat st;
  stat(path, &st);
}

static void FourCalls(void) {
  const int fd = open(path, kFlags | O_CLOEXEC);
  struct stat st;
  fstat(fd, &st);
  (void)!pread(fd, window, WindowLength(st.st_size), 0);
  close(fd);
}

static void OpenClose(void) { close(open(path, kFlags | O_CLOEXEC)); }

static int open_fd = -1;
static off_t open_size;

static void Fstat(void) {
  struct stat st;
  fstat(open_fd, &st);
}

static void ReadWindow(void) {
  (void)!pread(open_fd, window, WindowLength(open_size), 0);
}

static void Reap(unsigned count) {
  io_uring_submit_and_wait(&ring, count);
  struct io_uring_cqe* cqe;
  for (unsigned i = 0; i < count; ++i) {
    if (io_uring_wait_cqe(&ring, &cqe) != 0) abort();
    io_uring_cqe_seen(&ring, cqe);
  }
}

/* The size taken as today, the read and the close in one submission. */
static void RingReadClose(void) {
  const int fd = open(path, kFlags | O_CLOEXEC);
  struct stat st;
  fstat(fd, &st);
  struct io_uring_sqe* sqe = io_uring_get_sqe(&ring);
  io_uring_prep_read(sqe, fd, window, WindowLength(st.st_size), 0);
  sqe->flags |= IOSQE_IO_LINK;
  io_uring_prep_close(io_uring_get_sqe(&ring), fd);
  Reap(2);
}

/* Open, read and close in one submission, into a direct descriptor: no
 * size at all (io_uring takes no statx of a direct descriptor), so a bound
 * below any ring form that has one. */
static void RingOpenReadClose(void) {
  struct io_uring_sqe* sqe = io_uring_get_sqe(&ring);
  io_uring_prep_openat_direct(sqe, AT_FDCWD, path, kFlags, 0, 0);
  sqe->flags |= IOSQE_IO_LINK;
  sqe = io_uring_get_sqe(&ring);
  io_uring_prep_read(sqe, 0, window, kWindow, 0);
  sqe->flags |= IOSQE_IO_LINK | IOSQE_FIXED_FILE;
  io_uring_prep_close_direct(io_uring_get_sqe(&ring), 0);
  Reap(3);
}

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

static int Before(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  path = argv[1];
  const int rounds = atoi(argv[2]), calls = atoi(argv[3]);
  struct stat st;
  open_fd = open(path, kFlags | O_CLOEXEC);
  if (rounds < 1 || calls < 1 || open_fd < 0 || fstat(open_fd, &st) != 0) {
    return 2;
  }
  open_size = st.st_size;
  struct io_uring_params params = {0};
  params.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN;
  int unused = -1;
  if (io_uring_queue_init_params(8, &ring, &params) != 0 ||
      io_uring_register_files(&ring, &unused, 1) != 0) {
    return 3;
  }
  static const struct {
    const char* name;
    void (*call)(void);
  } kinds[] = {
      {"stat", Stat},
      {"open_fstat_pread_close", FourCalls},
      {"open_close", OpenClose},
      {"fstat", Fstat},
      {"pread_window", ReadWindow},
      {"open_fstat_ring_read_close", RingReadClose},
      {"ring_open_read_close", RingOpenReadClose},
  };
  enum { kKinds = sizeof kinds / sizeof kinds[0] };
  double* times = calloc((size_t)rounds * kKinds, sizeof(double));
  if (times == NULL) return 3;
  for (int round = 0; round < rounds; ++round) {
    for (int k = 0; k < kKinds; ++k) {
      const int kind = (k + round) % kKinds; /* each first in turn */
      const double start = Now();
      for (int i = 0; i < calls; ++i) kinds[kind].call();
      times[kind * rounds + round] = (Now() - start) / calls;
    }
  }
  for (int kind = 0; kind < kKinds; ++kind) {
    qsort(times + kind * rounds, (size_t)rounds, sizeof(double), Before);
    printf("%s %.3f\n", kinds[kind].name, times[kind * rounds + rounds / 2]);
  }
  return 0;
}
