// A file a batch is asked for: its path, and where a walk found it.
#ifndef QUICKFP_FILE_REQUEST_H_
#define QUICKFP_FILE_REQUEST_H_

#include <quickfp/batch.h>

#include <cstddef>
#include <functional>
#include <optional>

#include "file_stream.h"
#include "folder.h"
#include "folder_chain.h"

namespace quickfp {

/// One file for a batch: opened by `path`, or, with a `folder`, by its name
/// in that very folder, which is the rest of `path` from `name_at`.
struct FileRequest {
  PathText path;  ///< the name the caller gives and gets back
  FolderRef folder;
  std::size_t name_at = 0;
};

/// Opens the file of `request`, in its folder through `folders` (the
/// calling thread's) or by its path.
std::optional<FileStream> OpenRequested(FolderChain& folders,
                                        const FileRequest& request, int& error);

/// FingerprintBatch for requests: a walk's files opened in their folders.
void FingerprintRequests(
    const std::function<bool(FileRequest& next)>& next,
    const std::function<void(const FileRequest& request,
                             const FileResult& result)>& done,
    const BatchOptions& options = {});

}  // namespace quickfp

#endif  // QUICKFP_FILE_REQUEST_H_
