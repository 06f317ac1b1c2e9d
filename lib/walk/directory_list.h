// What a walk asks of the OS: the entries of one open directory, and whether
// a name is a directory.
#ifndef QUICKFP_DIRECTORY_LIST_H_
#define QUICKFP_DIRECTORY_LIST_H_

#include <quickfp/native_text.h>

#include <cstdint>
#include <system_error>
#include <vector>

namespace quickfp {

/// The entries a walk takes from a directory, held compactly: their names
/// back to back in one text, and for each its place there, its kind and
/// its listed number, 16 bytes an entry besides its name's; the numbers
/// opening must match apart, for the few entries that have one.
class DirectoryEntries {
 public:
  /// Adds an entry: its name within the directory; whether it is walked
  /// into rather than fingerprinted; the file's number on its device as the
  /// listing saw it, where the listing gives one that opening it must match
  /// (0 where it gives none); its number as the listing gave it even where
  /// opening need not match it (not for a link, whose number is its own; 0
  /// for none); and whether it is a link to a directory, listed as one
  /// because links are followed. Throws std::bad_alloc past 4 GiB of names.
  void Add(NativeStringView name, bool is_directory, std::uint64_t number,
           std::uint64_t listed_number, bool is_link);

  /// The count of entries.
  std::size_t Size() const { return entries_.size(); }
  /// Entry `i`'s name, valid until the next Add.
  NativeStringView Name(std::size_t i) const {
    return {names_.data() + entries_[i].name_at, entries_[i].length};
  }
  /// Whether entry `i` is a directory.
  bool IsDirectory(std::size_t i) const { return entries_[i].is_directory; }
  /// Whether entry `i` is a link to a directory.
  bool IsLink(std::size_t i) const { return entries_[i].is_link; }
  /// Entry `i`'s number that opening it must match, or 0.
  std::uint64_t Number(std::size_t i) const;
  /// Entry `i`'s number as listed, or 0.
  std::uint64_t ListedNumber(std::size_t i) const {
    return entries_[i].listed_number;
  }

 private:
  struct Entry {
    std::uint64_t listed_number;
    std::uint32_t name_at;  // into names_
    std::uint32_t length : 30;
    std::uint32_t is_directory : 1;
    std::uint32_t is_link : 1;
  };
  struct Numbered {
    std::uint32_t entry;  // ascending, as the entries were added
    std::uint64_t number;
  };
  NativeString names_;
  std::vector<Entry> entries_;
  std::vector<Numbered> numbers_;  // of the entries with one
};

/// Appends to `entries` the files and directories in the open directory
/// `folder` (as FolderChain holds it), listed through it, in no order: a
/// link counts as a file unless it leads to a directory, then it is passed
/// over, as is what is neither file nor directory (FIFOs, sockets,
/// devices). With `follow_links`, a link to a directory counts as a
/// directory. Returns the error that cut the listing short, if any.
std::error_code ListDirectory(std::intptr_t folder, DirectoryEntries& entries,
                              bool follow_links = false);

/// True when the NUL-terminated `path` names a directory, or a link to one.
bool IsDirectory(const NativeChar* path);

}  // namespace quickfp

#endif  // QUICKFP_DIRECTORY_LIST_H_
