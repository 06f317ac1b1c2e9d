// A directory's entries, held compactly: one text of names, 16 bytes each.
#include <algorithm>
#include <cstdint>
#include <new>

#include "directory_list.h"

namespace quickfp {

void DirectoryEntries::Add(NativeStringView name, bool is_directory,
                           std::uint64_t number, std::uint64_t listed_number,
                           bool is_link) {
  // Offsets are 32 bits: a folder's names past 4 GiB are memory the walk
  // cannot hold. A name comes from a listing's block of at most 64 KiB.
  if (names_.size() + name.size() > UINT32_MAX ||
      entries_.size() == UINT32_MAX) {
    throw std::bad_alloc();
  }
  const auto entry = static_cast<std::uint32_t>(entries_.size());
  if (number != 0) numbers_.push_back({entry, number});
  entries_.push_back({listed_number, static_cast<std::uint32_t>(names_.size()),
                      static_cast<std::uint32_t>(name.size()) & 0x3FFFFFFFU,
                      is_directory ? 1U : 0U, is_link ? 1U : 0U});
  names_.append(name);
}

std::uint64_t DirectoryEntries::Number(std::size_t i) const {
  const auto found = std::lower_bound(
      numbers_.begin(), numbers_.end(), i,
      [](const Numbered& n, std::size_t entry) { return n.entry < entry; });
  return found != numbers_.end() && found->entry == i ? found->number : 0;
}

}  // namespace quickfp
