// A file a batch is asked for: its path, and where a walk found it.
#ifndef QUICKFP_FILE_REQUEST_H_
#define QUICKFP_FILE_REQUEST_H_

#include <quickfp/batch.h>
#include <quickfp/folder.h>

#include <cstddef>
#include <optional>

#include "file_stream.h"
#include "folder_chain.h"

namespace quickfp {

/// Opens the file of `request`, in its folder through `folders` (the
/// calling thread's) or by its path.
std::optional<FileStream> OpenRequested(FolderChain& folders,
                                        const FileRequest& request, int& error);

}  // namespace quickfp

#endif  // QUICKFP_FILE_REQUEST_H_
