/* The C interface of quickfp: the fingerprint and size of one file, and a
 * batch of many files in many threads with results in order. Plain C99, for
 * any language with a C foreign-function interface; link libquickfp.so.1
 * (-lquickfp) or quickfp.dll (its import library libquickfp.dll.a).
 *
 * Design: plain structs and functions, no handles. A result is a small struct
 * of fixed size that the caller owns (on its stack, in its arrays): the
 * library never allocates anything the caller must free, and every text it
 * hands out lives in the caller's memory or only for the duration of a call.
 * A failure of one file is a value in its result (a status and the OS's
 * code); only the batch as a whole has a return code of its own.
 *
 * Paths: NUL-terminated UTF-8. On POSIX the bytes reach the OS unchanged, so
 * a name that is not UTF-8 works too; on Windows they are converted to UTF-16
 * (invalid UTF-8 gives QUICKFP_OPEN_FAILED with ERROR_NO_UNICODE_TRANSLATION),
 * and the functions ending in _w take UTF-16 (wchar_t) paths as Windows has
 * them.
 *
 * Threads: every function may be called from any thread, and at once from
 * many; a batch calls its callbacks on the thread that called it, one at a
 * time. Callbacks must return normally (no longjmp, no C++ exception). */
#ifndef QUICKFP_QUICKFP_H_
#define QUICKFP_QUICKFP_H_

#include <stddef.h>
#include <stdint.h>
#ifdef _WIN32
#include <wchar.h>
#endif

#if defined(_WIN32)
#ifdef QUICKFP_BUILDING_C_API
#define QUICKFP_API __declspec(dllexport)
#else
#define QUICKFP_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define QUICKFP_API __attribute__((visibility("default")))
#else
#define QUICKFP_API
#endif

/* C's names, not C++'s: NOLINTBEGIN(readability-identifier-naming) */
#ifdef __cplusplus
extern "C" {
#endif

/* The version of this interface; a change that breaks it changes the
 * library's soname (libquickfp.so.1) too. */
#define QUICKFP_C_API_VERSION 1

/* The bytes of quickfp_result.fingerprint: at most 18 digits and a NUL. */
#define QUICKFP_FINGERPRINT_CAPACITY 19

/* What became of one file: quickfp_result.status. */
enum {
  QUICKFP_OK = 0,          /* fingerprinted: fingerprint and size are set */
  QUICKFP_OPEN_FAILED = 1, /* could not be opened, or is a directory */
  QUICKFP_READ_FAILED = 2, /* a read failed */
  QUICKFP_SHORT_FILE = 3,  /* held fewer bytes than its size promised */
  QUICKFP_NO_MEMORY = 4    /* memory ran out (quickfp_fingerprint only) */
};

/* The fingerprint and size of one file, or why there are none. The caller
 * owns it; the library only fills it in. */
typedef struct quickfp_result {
  int32_t status;   /* one of QUICKFP_OK ... QUICKFP_NO_MEMORY */
  int32_t os_error; /* errno or GetLastError() for QUICKFP_OPEN_FAILED and
                       QUICKFP_READ_FAILED; 0 otherwise */
  int64_t size;     /* the file's size in bytes; 0 unless QUICKFP_OK */
  /* The fingerprint as quickfp -md5 prints it, ASCII digits, NUL-terminated;
     "" unless QUICKFP_OK. */
  char fingerprint[QUICKFP_FINGERPRINT_CAPACITY];
} quickfp_result;

/* The library's version, "1.0.0": static text, never to be freed. */
QUICKFP_API const char* quickfp_version(void);

/* Fills *result for the file at the UTF-8 `path` (the caller's, only read)
 * and returns result->status. */
QUICKFP_API int quickfp_fingerprint(const char* path, quickfp_result* result);

/* Writes the OS's text for the failure of *result ("No such file or
 * directory"; "" for QUICKFP_OK) as UTF-8 into `buffer`, the caller's, of
 * `capacity` bytes: at most capacity - 1 bytes and a NUL, nothing when
 * capacity is 0. Returns the text's whole length, as snprintf does: a
 * result >= capacity means the text was cut. */
QUICKFP_API size_t quickfp_failure_text(const quickfp_result* result,
                                        char* buffer, size_t capacity);

/* The batch's source of paths: sets *path to the next UTF-8 path and returns
 * 1, returns 0 when there are no more, or -1 to stop the batch. The text at
 * *path stays the caller's: the batch copies it before it calls `next`
 * again, so it need stay valid only until then. */
typedef int (*quickfp_next_path)(void* context, const char** path);

/* The batch's sink of results: gets each path (the batch's copy of the text
 * `next` gave, valid only during the call) with its result (the batch's,
 * valid only during the call: copy what you keep), in the order the paths
 * came. Returns 0 to go on, anything else to stop the batch. */
typedef int (*quickfp_take_result)(void* context, const char* path,
                                   const quickfp_result* result);

/* What a batch's run ended with: quickfp_fingerprint_files's return. */
enum {
  QUICKFP_BATCH_DONE = 0,      /* every path's result went to `done` */
  QUICKFP_BATCH_STOPPED = 1,   /* a callback asked to stop */
  QUICKFP_BATCH_NO_MEMORY = 2, /* memory ran out; the run stopped */
  QUICKFP_BATCH_NO_THREAD = 3  /* a thread could not be started */
};

/* Asks `next` for paths until it returns 0 or -1, fingerprints the files in
 * `jobs` threads (0: one a CPU the process may run on; at most 1024, more
 * taken as 1024; the caller's thread is one of them) and hands each result
 * to `done`, in order, with at most a bounded number of files in flight.
 * `context` is passed to both callbacks untouched. When it stops early, the
 * files in flight are finished but not handed on. Returns one of
 * QUICKFP_BATCH_DONE ... QUICKFP_BATCH_NO_THREAD. */
QUICKFP_API int quickfp_fingerprint_files(quickfp_next_path next,
                                          quickfp_take_result done,
                                          void* context, unsigned jobs);

#ifdef _WIN32
/* quickfp_fingerprint for the UTF-16 `path`. */
QUICKFP_API int quickfp_fingerprint_w(const wchar_t* path,
                                      quickfp_result* result);

/* quickfp_next_path for UTF-16 paths. */
typedef int (*quickfp_next_path_w)(void* context, const wchar_t** path);

/* quickfp_take_result for UTF-16 paths. */
typedef int (*quickfp_take_result_w)(void* context, const wchar_t* path,
                                     const quickfp_result* result);

/* quickfp_fingerprint_files for UTF-16 paths. */
QUICKFP_API int quickfp_fingerprint_files_w(quickfp_next_path_w next,
                                            quickfp_take_result_w done,
                                            void* context, unsigned jobs);
#endif

#ifdef __cplusplus
}
#endif
/* NOLINTEND(readability-identifier-naming) */

#endif /* QUICKFP_QUICKFP_H_ */
