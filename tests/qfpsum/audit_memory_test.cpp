// The memory an audit's saved list takes, counted by an allocator that keeps
// the peak of the bytes held: within SavedList::kBytesPerEntry an entry
// beyond its name at every moment, from the first line read to the end of
// the audit. QUICKFP_AUDIT_SIZES (entry counts, comma-separated) sets the
// sizes tried; bench/audit_memory.sh gives the large ones.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "audit.h"

namespace {

std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};

// Each block has its size in a header of its own, so that a free knows it.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Take(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  const std::size_t now = held += size;
  std::size_t high = peak.load();
  while (now > high && !peak.compare_exchange_weak(high, now)) {
  }
  return static_cast<char*>(block) + kHeader;
}

void Give(void* at) noexcept {
  if (at == nullptr) return;
  void* block = static_cast<char*>(at) - kHeader;
  held -= *static_cast<std::size_t*>(block);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Take(size); }
void* operator new[](std::size_t size) { return Take(size); }
void operator delete(void* at) noexcept { Give(at); }
void operator delete[](void* at) noexcept { Give(at); }
void operator delete(void* at, std::size_t) noexcept { Give(at); }
void operator delete[](void* at, std::size_t) noexcept { Give(at); }

namespace quickfp {
namespace {

std::vector<std::size_t> Sizes() {
  // Just past powers of two, where arrays that double would hold old and
  // new copies at once, and past 3/4 of one, where the index is fullest.
  std::vector<std::size_t> sizes = {(1u << 19) + 1, 3 * (1u << 18) + 1};
  if (const char* asked = std::getenv("QUICKFP_AUDIT_SIZES")) {
    sizes.clear();
    for (const char* at = asked; *at != '\0';) {
      char* end = nullptr;
      sizes.push_back(std::strtoull(at, &end, 10));
      at = *end == ',' ? end + 1 : end;
    }
  }
  return sizes;
}

// The name of entry `i`: of a few lengths, as a tree's names are.
std::string NameOf(std::size_t i) {
  return "folder-" + std::to_string(i % 1000) + "/file-" + std::to_string(i) +
         std::string(i % 7, 'x');
}

TEST(AuditMemoryTest, AnEntryTakesNoMoreThanItsBoundBeyondItsName) {
  // Past the bound, only what is held once, whatever the entries: the last
  // block of names (1 MiB), the last chunk of entries (768 KiB), and a few
  // small things.
  constexpr std::size_t once = (1u << 20) + 32768 * 24 + 65536;
  for (const std::size_t entries : Sizes()) {
    std::size_t name_bytes = 0;
    const std::size_t before = held.load();
    peak.store(before);
    std::size_t lines = 0;
    {
      SavedList list;
      for (std::size_t i = 0; i < entries; ++i) {
        const std::string name = NameOf(i);
        // The name and its length's bytes.
        name_bytes += name.size() + (name.size() < 128 ? 1 : 2);
        // Every entry large enough to be the source of a move.
        list.Add(name, "123456789012345", static_cast<std::int64_t>(1000 + i));
      }
      list.Index();
      Audit audit(std::move(list), [&](const AuditLine&) { ++lines; });
      // One new name, so that the end of the audit orders the names it did
      // not meet: none was met.
      audit.Take("new", "123456789012345", 1000);
      audit.Finish();
    }
    const std::size_t used = peak.load() - before;
    const double per_entry =
        static_cast<double>(used - name_bytes) / static_cast<double>(entries);
    std::printf(
        "%zu entries: %zu bytes at the peak, %.2f an entry beyond "
        "its name\n",
        entries, used, per_entry);
    EXPECT_LE(used, entries * SavedList::kBytesPerEntry + name_bytes + once)
        << entries << " entries: " << per_entry << " bytes an entry";
    EXPECT_EQ(lines, entries);  // the move and the names missing
  }
}

}  // namespace
}  // namespace quickfp
