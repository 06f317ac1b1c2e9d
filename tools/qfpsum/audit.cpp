// An audit: the files of a run compared with a saved list, which is held
// compactly in memory.
#include "audit.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "record_reader.h"
#include "sum_line.h"

namespace quickfp {

namespace {

// Names are kept in blocks of this size, or one of its own for a longer
// name, so that the arena never moves what it holds.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;
constexpr std::size_t kMaxLengthBytes = 3;  // lengths below 2^21
constexpr std::size_t kMaxName = (std::size_t{1} << 21) - 1;

// Folds the high half of a 64-bit hash into the low one, so the 32 bits a slot keeps depend on all
// of it. They give both the first place to probe and the tag compared there.
std::uint32_t HashOf(std::string_view name) {
  const std::uint64_t hash = std::hash<std::string_view>()(name);
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

std::uint32_t IndexIn(std::uint64_t slot) {
  return static_cast<std::uint32_t>(slot) - 1;
}

}  // namespace

// Needs 3 to 18 decimal digits, which it does not check. Eighteen digits stay below 10^18, less
// than 2^60, so the value never reaches the count's bits: "007" packs to 7, "0007" to 7 with 1 in
// the top bits, and the two compare unequal.
std::uint64_t SavedList::PackFingerprint(std::string_view digits) {
  std::uint64_t value = 0;
  for (const char c : digits) {
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value | (std::uint64_t{digits.size() - 3} << 60);
}

// Probes linearly from the hash's place and returns the slot that holds `name`, or the free one
// where it belongs, for Add to fill. The mask needs a power-of-two table that is not empty, and
// the loop is sure to end only because Add keeps some slots free. Grow makes the returned
// reference invalid.
std::uint64_t& SavedList::Slot(std::string_view name, std::uint32_t hash) {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    std::uint64_t& slot = slots_[at];
    if (slot == 0 || ((slot >> 32) == hash && Name(IndexIn(slot)) == name)) {
      return slot;
    }
  }
}

// Doubles the table, 64 slots at first, and places each used slot again by the hash it carries,
// without reading a name. The names are distinct already, so the first free place will do.
void SavedList::Grow() {
  std::vector<std::uint64_t> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, 0);
  const std::size_t mask = slots_.size() - 1;
  for (const std::uint64_t slot : old) {
    if (slot == 0) continue;
    std::size_t at = (slot >> 32) & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

bool SavedList::Add(std::string_view name, std::string_view fingerprint,
                    std::int64_t size) {
  // A slot holds index + 1 in 32 bits, and no index may equal kNone.
  if (name.size() > kMaxName || entries_.size() >= kNone - 1) {
    throw std::length_error("saved list too large");
  }
  // Done before Slot is called, as growing replaces the table that its result refers into. With 64
  // slots the 49th entry gives 196 > 192 and doubles them; an empty table grows on the first Add.
  if ((entries_.size() + 1) * 4 > slots_.size() * 3) Grow();
  const std::uint32_t hash = HashOf(name);
  std::uint64_t& slot = Slot(name, hash);
  if (slot != 0) return false;
  const std::size_t need = name.size() + kMaxLengthBytes;
  if (blocks_.empty() || block_size_ - block_used_ < need) {
    block_size_ = std::max(kBlockSize, need);
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(block_size_));
    block_used_ = 0;
  }
  char* at = blocks_.back().get() + block_used_;
  const Entry entry{PackFingerprint(fingerprint), size,
                    static_cast<std::uint32_t>(blocks_.size() - 1),
                    static_cast<std::uint32_t>(block_used_)};
  // The length in 7-bit groups, the low first, each but the last with its
  // top bit set.
  std::size_t length = name.size();
  // A length of 300 becomes 0xAC 0x02: its low 7 bits are 44, or 0xAC with the top bit set, and
  // 300 >> 7 is 2.
  while (length >= 0x80) {
    *at++ = static_cast<char>(0x80 | (length & 0x7F));
    length >>= 7;
  }
  *at++ = static_cast<char>(length);
  std::memcpy(at, name.data(), name.size());
  block_used_ =
      static_cast<std::size_t>(at - blocks_.back().get()) + name.size();
  entries_.push_back(entry);
  // After push_back the size is the new index + 1, so the slot is non-zero even for a hash of 0.
  // Set last, it never points at an entry that was not stored.
  slot = (std::uint64_t{hash} << 32) | entries_.size();
  return true;
}

std::string_view SavedList::Name(std::uint32_t index) const {
  const Entry& entry = entries_[index];
  const char* at = blocks_[entry.block].get() + entry.offset;
  std::size_t length = 0;
  for (unsigned shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*at++);
    length |= std::size_t{byte & 0x7Fu} << shift;
    if ((byte & 0x80) == 0) break;
  }
  return {at, length};
}

std::uint32_t SavedList::Find(std::string_view name) const {
  if (slots_.empty()) return kNone;
  const std::size_t mask = slots_.size() - 1;
  const std::uint32_t hash = HashOf(name);
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const std::uint64_t slot = slots_[at];
    if (slot == 0) return kNone;
    if ((slot >> 32) == hash && Name(IndexIn(slot)) == name) {
      return IndexIn(slot);
    }
  }
}

Audit::Audit(SavedList list, Sink sink)
    : list_(std::move(list)),
      sink_(std::move(sink)),
      states_(list_.size(), kUnmet) {}

void Audit::Take(std::string_view name, std::string_view fingerprint,
                 std::int64_t size) {
  const std::uint64_t packed = SavedList::PackFingerprint(fingerprint);
  const std::uint32_t index = list_.Find(name);
  AuditChange change = AuditChange::kNew;
  if (index != SavedList::kNone) {
    // Marked even when changed, so that Finish neither reports the name missing nor takes it as
    // the source of a move.
    states_[index] = kMet;
    if (list_.Fingerprint(index) == packed && list_.Size(index) == size) {
      ++counts_.unchanged;
      return;
    }
    change = AuditChange::kChanged;
    ++counts_.changed;
    // Once a new name is held, changes queue behind it to keep the run's order.
    if (held_.empty()) {
      sink_({change, name, {}});
      return;
    }
  }
  // Offsets, not views, since appending may move the text of held_names_; the offset is its size
  // before the append.
  held_.push_back({change, held_names_.size(), name.size(), packed, size});
  held_names_.append(name);
}

void Audit::Finish() {
  // The listed names the run did not meet, by fingerprint and size, then
  // by their place in the list: a new name takes the first unclaimed one.
  std::vector<std::uint32_t> unmet;
  const bool any_new =
      std::any_of(held_.begin(), held_.end(),
                  [](const Held& h) { return h.change == AuditChange::kNew; });
  if (any_new) {
    for (std::uint32_t i = 0; i < states_.size(); ++i) {
      if (states_[i] == kUnmet) unmet.push_back(i);
    }
    // std::sort is not stable, so the index breaks ties and keeps the list's order within a key.
    std::sort(
        unmet.begin(), unmet.end(), [&](std::uint32_t a, std::uint32_t b) {
          const auto key_a = std::pair(list_.Fingerprint(a), list_.Size(a));
          const auto key_b = std::pair(list_.Fingerprint(b), list_.Size(b));
          return key_a != key_b ? key_a < key_b : a < b;
        });
  }
  // The first of a run of equal keys holds where its unclaimed ones start.
  std::vector<std::uint32_t> next_free(unmet.size());
  for (std::uint32_t i = 0; i < unmet.size(); ++i) next_free[i] = i;
  for (const Held& held : held_) {
    const std::string_view name(held_names_.data() + held.name_offset,
                                held.name_size);
    if (held.change == AuditChange::kChanged) {
      sink_({held.change, name, {}});
      continue;
    }
    const auto key = std::pair(held.fingerprint, held.size);
    const auto first = std::lower_bound(
        unmet.begin(), unmet.end(), key, [&](std::uint32_t a, const auto& k) {
          return std::pair(list_.Fingerprint(a), list_.Size(a)) < k;
        });
    const auto group = static_cast<std::size_t>(first - unmet.begin());
    if (group < unmet.size()) {
      // For unmet keys A, A, B, next_free starts as 0, 1, 2. The first new A claims 0 and the
      // second 1, leaving next_free[0] at 2; a third finds B there and is counted as new.
      const std::uint32_t free = next_free[group];
      if (free < unmet.size() && std::pair(list_.Fingerprint(unmet[free]),
                                           list_.Size(unmet[free])) == key) {
        // Keeps the old name out of the missing names below.
        states_[unmet[free]] = kClaimed;
        next_free[group] = free + 1;
        ++counts_.moved;
        sink_({AuditChange::kMoved, name, list_.Name(unmet[free])});
        continue;
      }
    }
    ++counts_.added;
    sink_({AuditChange::kNew, name, {}});
  }
  held_.clear();
  held_names_.clear();
  for (std::uint32_t i = 0; i < states_.size(); ++i) {
    if (states_[i] != kUnmet) continue;
    ++counts_.missing;
    sink_({AuditChange::kMissing, list_.Name(i), {}});
  }
}

void AppendAuditLine(std::string& out, const AuditLine& line, bool escape,
                     char end) {
  // In the order of AuditChange's enumerators, whose values index it.
  static constexpr std::string_view kWords[] = {"changed", "new", "moved",
                                                "missing"};
  std::size_t start = out.size();
  out.append(kWords[static_cast<int>(line.change)]).append("  ");
  AppendName(out, start, line.name, escape);
  out.push_back(end);
  if (line.change != AuditChange::kMoved) return;
  start = out.size();
  out.append("from  ");
  AppendName(out, start, line.old_name, escape);
  out.push_back(end);
}

std::string AuditSummary(std::string_view list, const AuditCounts& counts) {
  // Missing names are left out, as the run gave no file for them.
  const std::size_t files =
      counts.unchanged + counts.changed + counts.added + counts.moved;
  std::string text(list);
  const auto add = [&](std::size_t count, std::string_view what) {
    // Only the first count finds `text` still as long as `list`, so it gets the colon.
    text.append(text.size() == list.size() ? ": " : ", ");
    text.append(std::to_string(count)).append(" ").append(what);
  };
  add(files, files == 1 ? "file" : "files");
  add(counts.unchanged, "unchanged");
  add(counts.changed, "changed");
  add(counts.added, "new");
  add(counts.moved, "moved");
  add(counts.missing, "missing");
  return text;
}

bool ReadSavedList(RecordReader& lines, bool escape, bool zero, SavedList& list,
                   std::size_t& improper, int& error) {
  std::string record;
  while (lines.Next(record, error)) {
    // A line too long to hold a name that can be a path, no run meets.
    if (lines.Cut()) {
      ++improper;
      continue;
    }
    std::string_view text = record;
    if (!zero && text.ends_with('\r')) text.remove_suffix(1);
    if (IsSkippedLine(text)) continue;
    const std::optional<SumLine> line = ParseSumLine(text, escape);
    if (!line) {
      ++improper;
      continue;
    }
    // A repeated name is passed over here and not counted as improper.
    list.Add(line->name, line->fingerprint, line->size);
  }
  // Lines read before a failure are in `list` already, so false can leave a partial list.
  return error == 0;
}

}  // namespace quickfp
