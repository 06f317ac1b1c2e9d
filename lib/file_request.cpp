// A file a batch is asked for, opened where the walk found it.
#include "file_request.h"

namespace quickfp {

std::optional<FileStream> OpenRequested(FolderChain& folders,
                                        const FileRequest& request,
                                        int& error) {
  if (!request.folder) return FileStream::Open(request.path.c_str(), error);
  const std::intptr_t folder = folders.Open(request.folder, error);
  if (folder == FolderChain::kNoHandle) return std::nullopt;
  return FileStream::OpenIn(folder, request.path.c_str() + request.name_at,
                            error);
}

}  // namespace quickfp
