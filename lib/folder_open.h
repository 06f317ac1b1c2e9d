// The system's calls for the folders of a walk: each opened relative to its
// parent without following a link, so that a walk stays in its tree.
#ifndef QUICKFP_FOLDER_OPEN_H_
#define QUICKFP_FOLDER_OPEN_H_

#include <quickfp/folder.h>
#include <quickfp/native_text.h>

#include <cstdint>
#include <optional>

namespace quickfp {

/// A folder held open: a descriptor on POSIX, a handle on Windows.
struct OpenedFolder {
  std::intptr_t handle;
  FolderId id;
};

/// Opens the folder at the NUL-terminated `path`, following links: the root
/// of a walk is the folder its caller named. Nothing, with the OS's code in
/// `error`, when it cannot.
std::optional<OpenedFolder> OpenFolderAt(const NativeChar* path, int& error);

/// Opens the folder `name` in the open folder `parent`, refusing a link (or
/// any reparse point) where a folder was.
std::optional<OpenedFolder> OpenFolderIn(std::intptr_t parent,
                                         const NativeChar* name, int& error);

/// Opens the folder that holds the open folder `folder` now, where the
/// system can say; nothing otherwise.
std::optional<OpenedFolder> OpenParentFolder(std::intptr_t folder, int& error);

void CloseFolder(std::intptr_t handle);

/// The OS's code for a folder that is no longer the one the walk listed.
int FolderChangedError();

}  // namespace quickfp

#endif  // QUICKFP_FOLDER_OPEN_H_
