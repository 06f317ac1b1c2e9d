// The names a print or an audit fingerprints.
#include "name_source.h"

#include <quickfp/walk.h>

#include "path_rules.h"
#include "sum_messages.h"
#include "system_info.h"

namespace quickfp {

// Called with the number of results taken so far: an error held with 3 is written after the third
// result and before the fourth. SIZE_MAX writes all that are left.
void NameSource::ReportBefore(std::size_t done) {
  while (!held_.empty() && held_.front().after <= done) {
    WarnName(ShownPath(run_, held_.front().directory),
             held_.front().error.message());
    held_.pop_front();
  }
}

// Roots are dropped on the way, so `done` must not go down between calls. With roots starting at 0
// and 4, result 3 keeps the first and result 4 drops it; a root that gave no file shares its start
// with the next and is passed over.
NativeStringView NameSource::RelativeName(std::size_t done,
                                          NativeStringView path) {
  while (roots_.size() > 1 && roots_[1].first <= done) roots_.pop_front();
  if (roots_.empty()) return path;
  const Root& root = roots_.front();
  return root.walked ? NameBelow(path, root.path) : LastComponent(path);
}

bool NameSource::NextName(FileRequest& file) {
  for (;;) {
    if (walk_ && walk_->Next(file)) return true;
    walk_.reset();
    // A name given is opened by its path.
    file.folder = FolderRef();
    file.name_at = 0;
    NativeString& path = file.path;
    if (!names_(path)) return false;
    // Asked before the name is looked up on disk, so a folder left out is not walked.
    if (LeftOut(run_, path, listed_)) continue;
    const bool walked = run_.options.recursive && IsDirectory(path.c_str());
    // A list's names are written as they are given.
    if (run_.options.relative && !listed_) {
      roots_.push_back({given_, path, walked});
    }
    if (!walked) return true;
    // The callback keeps `this`, so the source must stay where it is while the walk lives.
    walk_.emplace(
        path,
        [this](NativeStringView directory, std::error_code error) {
          Unreadable(directory, error);
        },
        &run_.rules, TreeWalk::HelpersFor(run_.jobs));
  }
}

// The error is held, not written, because the results of files given earlier may still be to come.
void NameSource::Unreadable(NativeStringView directory, std::error_code error) {
  failed_ = true;
  held_.push_back({given_, NativeString(directory), error});
}

bool ListNames::Next(NativeString& name) {
  int error = 0;
  // MayRead comes first, as Next could block with lines in flight. A pause ends the loop with
  // error 0, so it is no failure.
  while (patience_.MayRead(reader_) && reader_.Next(record_, error)) {
    if (!run_.options.null_separated && !reader_.Cut()) {
      DropTextLineEnd(record_);
    }
    // Notepad and PowerShell begin a UTF-8 text with a byte order mark.
    if (first_ && ListsSkipByteOrderMark() &&
        record_.starts_with(kByteOrderMark)) {
      record_.erase(0, kByteOrderMark.size());
    }
    // Cleared before the empty check, so a blank first line also ends the search for a mark.
    first_ = false;
    if (record_.empty()) continue;
    AssignTextOfBytes(name, record_);
    if (const std::string fault = NameFault(name, reader_.Cut());
        !fault.empty()) {
      failed_ = true;
      Warn(ShownListName(record_, reader_.Cut()) + ": " + fault);
      continue;
    }
    return true;
  }
  if (error != 0) {
    failed_ = true;
    WarnName(list_, SystemErrorText(error));
  }
  return false;
}

}  // namespace quickfp
