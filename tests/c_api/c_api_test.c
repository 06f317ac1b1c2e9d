/* The C interface as a C program sees it: one file, its failures and their
 * texts, a batch in order with failures as values, and stops from either
 * callback. Usage: c_api_test DIR (an empty folder for its files); with
 * --no-thread first, only a batch whose threads the system refuses; with
 * --many-jobs, only a batch asked for 100000 threads. */
#include "c_api_test.h"

#include <errno.h>
#include <quickfp/quickfp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int failures = 0;

/* The fingerprint of `data` by the format's definition: the bytes at offsets
 * 9, 19, 29, ... of the first 32765, in turn into three sums. */
static void ReferenceFingerprint(const unsigned char* data, size_t size,
                                 char* out) {
  unsigned long long sums[3] = {0, 0, 0};
  size_t n = size < 32765 ? size : 32765;
  size_t k = 0;
  for (size_t i = 9; i < n; i += 10) sums[k++ % 3] += data[i];
  sprintf(out, "%llu%llu%llu", sums[0], sums[1], sums[2]);
}

/* A file of `size` bytes named `name` in `dir`, and its fingerprint. */
static void MakeFile(const char* dir, const char* name, size_t size,
                     unsigned seed, char* path, char* fingerprint) {
  unsigned char* data = malloc(size + 1);
  for (size_t i = 0; i < size; ++i) data[i] = (unsigned char)(i * seed + seed);
  sprintf(path, "%s/%s", dir, name);
  FILE* file = fopen(path, "wb");
  CHECK(file != NULL);
  if (file == NULL) exit(1);
  CHECK(fwrite(data, 1, size, file) == size);
  fclose(file);
  ReferenceFingerprint(data, size, fingerprint);
  free(data);
}

enum { kPaths = 300 };

struct Batch {
  char paths[kPaths][512];
  char expected[kPaths][QUICKFP_FINGERPRINT_CAPACITY];
  long long sizes[kPaths];
  size_t given;
  size_t taken;
  size_t stop_after;       /* results, then done asks to stop; 0: never */
  int stop_with;           /* what done returns to stop: any non-zero */
  size_t end_with_stop_at; /* next returns -1 here; 0: never */
  int in_order;
};

static int NextPath(void* context, const char** path) {
  struct Batch* batch = context;
  if (batch->end_with_stop_at != 0 && batch->given == batch->end_with_stop_at) {
    return -1;
  }
  if (batch->given == kPaths) return 0;
  *path = batch->paths[batch->given++];
  return 1;
}

static int TakeResult(void* context, const char* path,
                      const quickfp_result* result) {
  struct Batch* batch = context;
  const size_t i = batch->taken++;
  if (strcmp(path, batch->paths[i]) != 0) batch->in_order = 0;
  if (batch->sizes[i] < 0) {
    if (result->status != QUICKFP_OPEN_FAILED || result->os_error == 0 ||
        result->fingerprint[0] != '\0' || result->size != 0) {
      batch->in_order = 0;
    }
  } else if (result->status != QUICKFP_OK || result->os_error != 0 ||
             result->size != batch->sizes[i] ||
             strcmp(result->fingerprint, batch->expected[i]) != 0) {
    batch->in_order = 0;
  }
  return batch->stop_after != 0 && batch->taken == batch->stop_after
             ? batch->stop_with
             : 0;
}

static void TestOneFile(const char* dir) {
  static const size_t sizes[] = {0, 1, 10, 29, 1000, 32765, 40000};
  for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
    char path[512];
    char expected[64];
    char name[32];
    sprintf(name, "one-%u", (unsigned)i);
    MakeFile(dir, name, sizes[i], 7 + (unsigned)i, path, expected);
    quickfp_result result;
    memset(&result, 0x55, sizeof result);
    CHECK(quickfp_fingerprint(path, &result) == QUICKFP_OK);
    CHECK(result.status == QUICKFP_OK && result.os_error == 0);
    CHECK(result.size == (int64_t)sizes[i]);
    CHECK(strcmp(result.fingerprint, expected) == 0);
    char text[8] = "x";
    CHECK(quickfp_failure_text(&result, text, sizeof text) == 0);
    CHECK(text[0] == '\0');
  }
}

static void TestFailures(const char* dir) {
  char path[512];
  sprintf(path, "%s/missing", dir);
  quickfp_result result;
  CHECK(quickfp_fingerprint(path, &result) == QUICKFP_OPEN_FAILED);
  CHECK(result.status == QUICKFP_OPEN_FAILED && result.size == 0);
  CHECK(result.fingerprint[0] == '\0');
  CHECK(result.os_error == MissingFileError());
  /* The text as the OS has it, whole, or cut as snprintf cuts. */
  char text[256];
  const size_t length = quickfp_failure_text(&result, text, sizeof text);
  CHECK(length == strlen(text) && IsMissingFileText(text));
  char cut[5] = "abcd";
  CHECK(quickfp_failure_text(&result, cut, sizeof cut) == length);
  CHECK(strlen(cut) == 4 && strncmp(cut, text, 4) == 0);
  char untouched = 'u';
  CHECK(quickfp_failure_text(&result, &untouched, 0) == length);
  CHECK(untouched == 'u');
  /* A folder is no file. */
  CHECK(quickfp_fingerprint(dir, &result) == QUICKFP_OPEN_FAILED);
  CHECK(result.os_error != 0);
  result.status = QUICKFP_SHORT_FILE;
  result.os_error = 0;
  quickfp_failure_text(&result, text, sizeof text);
  CHECK(strcmp(text, "File shorter than its size") == 0);
}

static struct Batch* MakeBatch(const char* dir) {
  struct Batch* batch = calloc(1, sizeof *batch);
  for (size_t i = 0; i < kPaths; ++i) {
    char name[32];
    sprintf(name, "batch-%u", (unsigned)i);
    if (i % 37 == 5) {
      sprintf(batch->paths[i], "%s/absent-%u", dir, (unsigned)i);
      batch->sizes[i] = -1;
    } else {
      const size_t size = (i * 977) % 45000;
      MakeFile(dir, name, size, (unsigned)i, batch->paths[i],
               batch->expected[i]);
      batch->sizes[i] = (long long)size;
    }
  }
  return batch;
}

static void Rerun(struct Batch* batch, size_t stop_after,
                  size_t end_with_stop_at) {
  batch->given = batch->taken = 0;
  batch->stop_after = stop_after;
  batch->stop_with = 1;
  batch->end_with_stop_at = end_with_stop_at;
  batch->in_order = 1;
}

static void TestBatch(const char* dir) {
  struct Batch* batch = MakeBatch(dir);
  static const unsigned jobs[] = {1, 2, 4, 0};
  for (size_t j = 0; j < sizeof jobs / sizeof jobs[0]; ++j) {
    Rerun(batch, 0, 0);
    CHECK(quickfp_fingerprint_files(NextPath, TakeResult, batch, jobs[j]) ==
          QUICKFP_BATCH_DONE);
    CHECK(batch->taken == kPaths && batch->in_order);

    /* A stop from `done` hands on nothing more. */
    Rerun(batch, 10, 0);
    CHECK(quickfp_fingerprint_files(NextPath, TakeResult, batch, jobs[j]) ==
          QUICKFP_BATCH_STOPPED);
    CHECK(batch->taken == 10 && batch->in_order);

    /* So does any other non-zero: -1 is no "go on". */
    Rerun(batch, 10, 0);
    batch->stop_with = -1;
    CHECK(quickfp_fingerprint_files(NextPath, TakeResult, batch, jobs[j]) ==
          QUICKFP_BATCH_STOPPED);
    CHECK(batch->taken == 10 && batch->in_order);

    /* A stop from `next` ends the run before the paths it gave are done. */
    Rerun(batch, 0, 50);
    CHECK(quickfp_fingerprint_files(NextPath, TakeResult, batch, jobs[j]) ==
          QUICKFP_BATCH_STOPPED);
    CHECK(batch->given == 50 && batch->taken <= 50 && batch->in_order);
  }
  free(batch);
}

/* One batch of `jobs` threads, which must end with `expected`: a batch
 * whose threads cannot start (the test runs it so) says so, and one asked
 * for more threads than a batch runs is done by as many as it runs. */
static void TestOneBatch(const char* dir, unsigned jobs, int expected) {
  struct Batch* batch = MakeBatch(dir);
  Rerun(batch, 0, 0);
  CHECK(quickfp_fingerprint_files(NextPath, TakeResult, batch, jobs) ==
        expected);
  if (expected == QUICKFP_BATCH_DONE) {
    CHECK(batch->taken == kPaths && batch->in_order);
  }
  free(batch);
}

int main(int argc, char** argv) {
  const char* mode = argc == 3 ? argv[1] : "";
  if (argc != 2 && strcmp(mode, "--no-thread") != 0 &&
      strcmp(mode, "--many-jobs") != 0) {
    fprintf(stderr, "usage: c_api_test [--no-thread|--many-jobs] DIR\n");
    return 2;
  }
  if (argc == 3) {
    if (strcmp(mode, "--no-thread") == 0) {
      TestOneBatch(argv[2], 4, QUICKFP_BATCH_NO_THREAD);
    } else {
      TestOneBatch(argv[2], 100000, QUICKFP_BATCH_DONE);
    }
    return failures != 0;
  }
  CHECK(strcmp(quickfp_version(), "1.0.0") == 0 ||
        strncmp(quickfp_version(), "1.", 2) == 0);
  TestOneFile(argv[1]);
  TestFailures(argv[1]);
  TestBatch(argv[1]);
  PlatformTests(argv[1]);
  if (failures != 0) {
    fprintf(stderr, "c_api_test: %d checks failed\n", failures);
    return 1;
  }
  printf("c_api_test: every check holds\n");
  return 0;
}
