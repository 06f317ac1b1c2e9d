// An audit: the files of a run compared with a saved list, which is held
// compactly in memory.
#ifndef QUICKFP_AUDIT_H_
#define QUICKFP_AUDIT_H_

#include <quickfp/list_format.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quickfp {

/// A saved list's entries: their names in one arena of blocks (each name
/// after its length), the entries in chunks of their own, and a hashed index
/// of them made once all are added. Nothing it holds is ever copied to grow:
/// an entry costs at most kBytesPerEntry bytes beyond its name and the 1 to
/// 3 bytes of its length, at every moment of an audit.
class SavedList {
 public:
  /// The most an entry costs beyond its name and its length's bytes: 24 for
  /// its fields, 1 for its state in an audit, and at most 22 in the index
  /// (8-byte slots, between 3/8 and 3/4 full) or, once the index is let go,
  /// 4 in the audit's order of the names it did not meet.
  static constexpr std::size_t kBytesPerEntry = 47;

  /// Adds an entry for `name`, whose list line gave `fingerprint` (3 to 18
  /// digits) and `size`.
  void Add(std::string_view name, std::string_view fingerprint,
           std::int64_t size);

  /// Makes the index of the entries added, which Find needs: of the entries
  /// of one name the first counts, the others are Repeated. The number of
  /// those.
  std::size_t Index();

  /// Lets the index go; Find finds nothing from then on.
  void DropIndex();

  /// The number of entries.
  std::size_t size() const { return count_; }

  /// The entry for `name`, or kNone.
  std::uint32_t Find(std::string_view name) const;
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;

  /// The name of the entry `index`.
  std::string_view Name(std::uint32_t index) const;

  /// The fingerprint and size of entry `index`, packed as PackFingerprint.
  std::uint64_t Fingerprint(std::uint32_t index) const {
    return At(index).fingerprint;
  }
  std::int64_t Size(std::uint32_t index) const { return At(index).size; }

  /// True when entry `index` repeats a name listed before it.
  bool Repeated(std::uint32_t index) const { return At(index).size < 0; }

  /// The fingerprint text of 3 to 18 digits as one number: the digits' value
  /// and, in the top 4 bits, their count less 3, so that leading zeros stay.
  static std::uint64_t PackFingerprint(std::string_view digits);
  /// The fingerprint text PackFingerprint made `packed` of.
  static std::string UnpackFingerprint(std::uint64_t packed);

 private:
  struct Entry {
    std::uint64_t fingerprint;  // packed
    std::int64_t size;          // -1 for a repeated name
    std::uint32_t block;        // into blocks_
    std::uint32_t offset;       // of the name's length, in its block
  };
  static_assert(sizeof(Entry) == 24);
  static constexpr unsigned kChunkBits = 15;
  static constexpr std::size_t kChunk = std::size_t{1} << kChunkBits;

  const Entry& At(std::uint32_t index) const {
    return chunks_[index >> kChunkBits][index & (kChunk - 1)];
  }
  Entry& At(std::uint32_t index) {
    return chunks_[index >> kChunkBits][index & (kChunk - 1)];
  }

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t block_used_ = 0;
  std::size_t block_size_ = 0;                    // of the last block
  std::vector<std::unique_ptr<Entry[]>> chunks_;  // of kChunk entries each
  std::size_t count_ = 0;
  // Each the entry's index + 1 (0 when free) and, in the high half, the
  // hash of its name, which places it and settles most probes without a
  // look at the name.
  std::vector<std::uint64_t> slots_;
};

/// What an audit counted.
struct AuditCounts {
  std::size_t unchanged = 0;
  std::size_t changed = 0;
  std::size_t added = 0;
  std::size_t moved = 0;
  std::size_t missing = 0;

  /// True when anything differs.
  bool Differs() const { return changed + added + moved + missing != 0; }
};

/// Compares the files a run fingerprints, in its order, with a saved list.
/// A name not listed may be a move, which only the end of the run settles:
/// from the first such name on, differences are held back until Finish.
class Audit {
 public:
  using Sink = std::function<void(const AuditLine&)>;
  /// True for a listed name that the run leaves out (--exclude, -x).
  using LeftOut = std::function<bool(std::string_view name)>;

  /// The smallest file whose move is claimed: its fingerprint sums 100
  /// sampled bytes, where a smaller file's sums are few bytes' or none.
  static constexpr std::int64_t kMinMoveSize = 1000;

  /// Takes a line of the list as the run leaves it: a name, its
  /// fingerprint and its size.
  using ListLine = std::function<void(
      std::string_view name, std::string_view fingerprint, std::int64_t size)>;

  /// An audit against `list`, indexed, that gives its differences to `sink`;
  /// with `updates`, it keeps what WriteUpdate needs.
  Audit(SavedList list, Sink sink, bool updates = false);

  /// Compares the file `name` of the run, with its fingerprint and size.
  void Take(std::string_view name, std::string_view fingerprint,
            std::int64_t size);

  /// Notes the file `name` of the run that could not be fingerprinted: a
  /// failure of the run, not a difference; a listed name is met by it.
  void TakeFailure(std::string_view name);

  /// Ends the run: the differences held back in the run's order, then the
  /// names missing, in the list's order. Listed names the run did not meet
  /// and `left_out` (when set) gives are no part of the comparison. A name
  /// not listed is the move of a listed name the run did not meet only on
  /// strong evidence: both have the same fingerprint and size, of at least
  /// kMinMoveSize bytes, and no other such name, listed or new, has them.
  void Finish(const LeftOut& left_out = {});

  /// The tallies so far.
  const AuditCounts& counts() const { return counts_; }

  /// Once Finish has returned, of an audit that `updates`: the lines of the
  /// list as the run found the files, to `line` in their order. The list's
  /// entries keep their places: unchanged ones and those of files that could
  /// not be read, or that the run leaves out, as listed; changed ones with
  /// the figures found; a moved one with its new name; missing ones and
  /// repeated names are dropped. Each new name follows the listed name the
  /// run met last before it (the first ones, before any, come first), in
  /// the run's order.
  void WriteUpdate(const ListLine& line) const;

 private:
  enum State : std::uint8_t { kUnmet, kMet, kClaimed, kOut };
  struct Held {
    AuditChange change;   // kChanged or kNew; kMoved once claimed, to update
    std::uint32_t after;  // the listed name met last before it, or kNone
    std::size_t name_offset;
    std::size_t name_size;
    std::uint64_t fingerprint;
    std::int64_t size;
  };

  // A changed entry's figures, or a move's source and held name, to update.
  struct Found {
    std::uint32_t index;  // into the list
    std::size_t held;     // of a move, into held_
    std::uint64_t fingerprint;
    std::int64_t size;
  };

  SavedList list_;
  Sink sink_;
  bool updates_;
  std::vector<State> states_;
  std::vector<Held> held_;
  std::string held_names_;
  std::uint32_t last_met_ = SavedList::kNone;
  std::vector<Found> changed_;  // in the run's order; with `updates_` only
  std::vector<Found> moves_;    // in the run's order; with `updates_` only
  AuditCounts counts_;
};

/// The summary of an audit of `files` against `list` (its name as shown):
/// "LIST: N files, N unchanged, N changed, N new, N moved, N missing".
std::string AuditSummary(std::string_view list, const AuditCounts& counts);

class RecordReader;

/// What ReadSavedList passed over.
struct ListFaults {
  std::size_t improper = 0;  ///< lines of another form, or cut short
  /// Of those, lines that hold the other line end: a NUL without `zero`,
  /// or with it a newline and a whole line after it (the list was written
  /// with -z, or without it).
  std::size_t other_ends = 0;
};

/// Reads a saved list from `lines`, as a check reads it (CR LF line ends
/// unless `zero`, for lines that end in NUL; empty lines and those that
/// start with '#' passed over), into `list`, indexed once whole; counts in
/// `faults` the lines passed over. False when a read failed (with the OS's
/// code in `error`).
bool ReadSavedList(RecordReader& lines, bool escape, bool zero, SavedList& list,
                   ListFaults& faults, int& error);

}  // namespace quickfp

#endif  // QUICKFP_AUDIT_H_
