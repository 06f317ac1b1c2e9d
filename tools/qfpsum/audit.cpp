// An audit: the files of a run compared with a saved list, which is held
// compactly in memory.
#include "audit.h"

#include <quickfp/record_reader.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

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

// True when the line `text`, read as `line`, holds the line end of the
// other form: a NUL in a line ended by newline, or in a line ended by NUL a
// newline followed by a whole line. Such a list was written with -z, or
// without it, and its lines are no names.
bool HoldsOtherLineEnd(const SumLine& line, std::string_view text, bool escape,
                       bool zero) {
  if (!zero) return line.name.find('\0') != std::string::npos;
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return false;
  std::string_view next = text.substr(end + 1);
  next = next.substr(0, next.find('\n'));
  return ParseSumLine(next, escape).has_value();
}

// The run of `sorted`, in the order of `key_of`, whose key is `key`.
template <typename Index, typename Key, typename KeyOf>
std::pair<typename std::vector<Index>::const_iterator,
          typename std::vector<Index>::const_iterator>
OfKey(const std::vector<Index>& sorted, const Key& key, const KeyOf& key_of) {
  const auto first =
      std::lower_bound(sorted.begin(), sorted.end(), key,
                       [&](Index a, const Key& k) { return key_of(a) < k; });
  const auto last =
      std::upper_bound(first, sorted.end(), key,
                       [&](const Key& k, Index a) { return k < key_of(a); });
  return {first, last};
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

std::string SavedList::UnpackFingerprint(std::uint64_t packed) {
  std::string digits(static_cast<std::size_t>(packed >> 60) + 3, '0');
  std::uint64_t value = packed & ((std::uint64_t{1} << 60) - 1);
  for (auto at = digits.rbegin(); at != digits.rend() && value != 0; ++at) {
    *at = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return digits;
}

void SavedList::Add(std::string_view name, std::string_view fingerprint,
                    std::int64_t size) {
  if (name.size() > kMaxName || count_ >= kNone - 1) {
    throw std::length_error("saved list too large");
  }
  const std::size_t need = name.size() + kMaxLengthBytes;
  if (blocks_.empty() || block_size_ - block_used_ < need) {
    block_size_ = std::max(kBlockSize, need);
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(block_size_));
    block_used_ = 0;
  }
  if (count_ == chunks_.size() * kChunk) {
    chunks_.push_back(std::make_unique_for_overwrite<Entry[]>(kChunk));
  }
  char* at = blocks_.back().get() + block_used_;
  At(static_cast<std::uint32_t>(count_)) = {
      PackFingerprint(fingerprint), size,
      static_cast<std::uint32_t>(blocks_.size() - 1),
      static_cast<std::uint32_t>(block_used_)};
  ++count_;
  // The length in 7-bit groups, the low first, each but the last with its
  // top bit set.
  std::size_t length = name.size();
  while (length >= 0x80) {
    *at++ = static_cast<char>(0x80 | (length & 0x7F));
    length >>= 7;
  }
  *at++ = static_cast<char>(length);
  std::memcpy(at, name.data(), name.size());
  block_used_ =
      static_cast<std::size_t>(at - blocks_.back().get()) + name.size();
}

std::size_t SavedList::Index() {
  // Made at its final size, never grown: no old and new slots held at once.
  std::size_t slots = 64;
  while (count_ * 4 > slots * 3) slots *= 2;
  slots_.assign(slots, 0);
  const std::size_t mask = slots - 1;
  std::size_t repeated = 0;
  for (std::uint32_t i = 0; i < count_; ++i) {
    const std::string_view name = Name(i);
    const std::uint32_t hash = HashOf(name);
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      std::uint64_t& slot = slots_[at];
      if (slot == 0) {
        slot = (std::uint64_t{hash} << 32) | (i + 1);
        break;
      }
      if ((slot >> 32) == hash && Name(IndexIn(slot)) == name) {
        At(i).size = -1;
        ++repeated;
        break;
      }
    }
  }
  return repeated;
}

void SavedList::DropIndex() { std::vector<std::uint64_t>().swap(slots_); }

std::string_view SavedList::Name(std::uint32_t index) const {
  const Entry& entry = At(index);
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

Audit::Audit(SavedList list, Sink sink, bool updates)
    : list_(std::move(list)),
      sink_(std::move(sink)),
      updates_(updates),
      states_(list_.size(), kUnmet) {
  for (std::uint32_t i = 0; i < states_.size(); ++i) {
    if (list_.Repeated(i)) states_[i] = kOut;
  }
}

void Audit::Take(std::string_view name, std::string_view fingerprint,
                 std::int64_t size) {
  const std::uint64_t packed = SavedList::PackFingerprint(fingerprint);
  const std::uint32_t index = list_.Find(name);
  AuditChange change = AuditChange::kNew;
  if (index != SavedList::kNone) {
    states_[index] = kMet;
    last_met_ = index;
    if (list_.Fingerprint(index) == packed && list_.Size(index) == size) {
      ++counts_.unchanged;
      return;
    }
    change = AuditChange::kChanged;
    ++counts_.changed;
    if (updates_) changed_.push_back({index, 0, packed, size});
    if (held_.empty()) {
      sink_({change, name, {}});
      return;
    }
  }
  held_.push_back(
      {change, last_met_, held_names_.size(), name.size(), packed, size});
  held_names_.append(name);
}

void Audit::TakeFailure(std::string_view name) {
  const std::uint32_t index = list_.Find(name);
  if (index == SavedList::kNone) return;
  states_[index] = kMet;
  last_met_ = index;
}

void Audit::Finish(const LeftOut& left_out) {
  // The index is done with: let it go before the order below is made, so
  // that the two are never held at once.
  list_.DropIndex();
  if (left_out) {
    for (std::uint32_t i = 0; i < states_.size(); ++i) {
      if (states_[i] == kUnmet && left_out(list_.Name(i))) states_[i] = kOut;
    }
  }
  using Key = std::pair<std::uint64_t, std::int64_t>;
  const auto listed_key = [&](std::uint32_t i) {
    return Key(list_.Fingerprint(i), list_.Size(i));
  };
  const auto held_key = [&](std::size_t i) {
    return Key(held_[i].fingerprint, held_[i].size);
  };
  // The new names that may be moves, and the listed names not met that
  // may be their sources, each in the order of their keys.
  std::vector<std::size_t> added;
  for (std::size_t i = 0; i < held_.size(); ++i) {
    if (held_[i].change == AuditChange::kNew && held_[i].size >= kMinMoveSize) {
      added.push_back(i);
    }
  }
  std::vector<std::uint32_t> unmet;
  if (!added.empty()) {
    std::sort(added.begin(), added.end(), [&](std::size_t a, std::size_t b) {
      return held_key(a) < held_key(b);
    });
    const auto candidate = [&](std::uint32_t i) {
      return states_[i] == kUnmet && list_.Size(i) >= kMinMoveSize;
    };
    // Counted first, so that the order takes exactly its room.
    std::size_t count = 0;
    for (std::uint32_t i = 0; i < states_.size(); ++i) count += candidate(i);
    unmet.reserve(count);
    for (std::uint32_t i = 0; i < states_.size(); ++i) {
      if (candidate(i)) unmet.push_back(i);
    }
    std::sort(unmet.begin(), unmet.end(),
              [&](std::uint32_t a, std::uint32_t b) {
                return listed_key(a) < listed_key(b);
              });
  }
  for (std::size_t i = 0; i < held_.size(); ++i) {
    const Held& held = held_[i];
    const std::string_view name(held_names_.data() + held.name_offset,
                                held.name_size);
    if (held.change == AuditChange::kChanged) {
      sink_({held.change, name, {}});
      continue;
    }
    const Key key = held_key(i);
    const auto sources = OfKey(unmet, key, listed_key);
    const auto moves = OfKey(added, key, held_key);
    if (sources.second - sources.first == 1 &&
        moves.second - moves.first == 1) {
      states_[*sources.first] = kClaimed;
      ++counts_.moved;
      if (updates_) {
        held_[i].change = AuditChange::kMoved;
        moves_.push_back({*sources.first, i, 0, 0});
      }
      sink_({AuditChange::kMoved, name, list_.Name(*sources.first)});
      continue;
    }
    ++counts_.added;
    sink_({AuditChange::kNew, name, {}});
  }
  if (!updates_) {
    held_.clear();
    held_names_.clear();
  }
  for (std::uint32_t i = 0; i < states_.size(); ++i) {
    if (states_[i] != kUnmet) continue;
    ++counts_.missing;
    sink_({AuditChange::kMissing, list_.Name(i), {}});
  }
}

void Audit::WriteUpdate(const ListLine& line) const {
  const auto by_index = [](const Found& a, const Found& b) {
    return a.index < b.index;
  };
  std::vector<Found> changed = changed_;
  std::vector<Found> moves = moves_;
  // Of a name the run gave twice, the first figures count.
  std::stable_sort(changed.begin(), changed.end(), by_index);
  std::sort(moves.begin(), moves.end(), by_index);
  // The new names by the entry they follow, those before any first; each
  // run of one entry's in the run's order.
  std::vector<std::size_t> added;
  for (std::size_t i = 0; i < held_.size(); ++i) {
    if (held_[i].change == AuditChange::kNew) added.push_back(i);
  }
  const auto place = [&](std::size_t i) {
    return held_[i].after == SavedList::kNone ? 0 : held_[i].after + 1ULL;
  };
  std::stable_sort(
      added.begin(), added.end(),
      [&](std::size_t a, std::size_t b) { return place(a) < place(b); });
  const auto held_name = [&](std::size_t i) {
    return std::string_view(held_names_.data() + held_[i].name_offset,
                            held_[i].name_size);
  };
  auto next_added = added.begin();
  const auto write_added = [&](unsigned long long up_to) {
    for (; next_added != added.end() && place(*next_added) == up_to;
         ++next_added) {
      const Held& held = held_[*next_added];
      line(held_name(*next_added),
           SavedList::UnpackFingerprint(held.fingerprint), held.size);
    }
  };
  write_added(0);
  auto next_changed = changed.begin();
  auto next_move = moves.begin();
  for (std::uint32_t i = 0; i < states_.size(); ++i) {
    const State state = states_[i];
    while (next_changed != changed.end() && next_changed->index < i) {
      ++next_changed;
    }
    if (state == kClaimed) {
      const Held& held = held_[next_move->held];
      line(held_name(next_move->held),
           SavedList::UnpackFingerprint(held.fingerprint), held.size);
      ++next_move;
    } else if (state == kMet && next_changed != changed.end() &&
               next_changed->index == i) {
      line(list_.Name(i),
           SavedList::UnpackFingerprint(next_changed->fingerprint),
           next_changed->size);
    } else if (state == kMet || (state == kOut && !list_.Repeated(i))) {
      line(list_.Name(i), SavedList::UnpackFingerprint(list_.Fingerprint(i)),
           list_.Size(i));
    }
    write_added(i + 1ULL);
  }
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
                   ListFaults& faults, int& error) {
  SavedLines saved(lines, escape, zero);
  SavedLine line;
  while (saved.Next(line, error)) {
    // A line too long to hold a name that can be a path, no run meets.
    if (line.cut) {
      ++faults.improper;
      continue;
    }
    if (!line.parsed ||
        HoldsOtherLineEnd(*line.parsed, line.text, escape, zero)) {
      ++faults.improper;
      faults.other_ends += line.parsed.has_value();
      continue;
    }
    list.Add(line.parsed->name, line.parsed->fingerprint, line.parsed->size);
  }
  if (error != 0) return false;
  list.Index();
  return true;
}

}  // namespace quickfp
