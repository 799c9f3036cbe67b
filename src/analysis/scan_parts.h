#pragma once
// The scans of BINLOG.PB, USERS.BBS and USERSPB.BBS in parts. A part reads a
// run of its file's records into tables of its own; the parts' tables,
// merged in file order, are exactly the tables that one pass over the whole
// file fills, whatever the number of parts and wherever they are cut. So the
// analysis sequence may scan the parts of a large BBS on threads side by
// side, and a scan over a whole file is a scan of one part.
//
// A part writes the progress lines of its own records (the first part of a
// file also the line's start): the parts' bytes, one after the other in file
// order, are the bytes of one pass.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/analysis.h"
#include "base/saturate.h"
#include "host/record_file.h"
#include "store/statistics.h"
#include "terminal/terminal.h"

namespace korvan {

// Records from..to - 1 of a file (numbered from 0): where a part is cut.
struct PartRange {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
};

// The cuts of a file of `records` records into `parts` runs of (nearly)
// equal length, at least one (an empty file is one empty part).
std::vector<PartRange> CutIntoParts(std::uint64_t records, std::uint64_t parts);

// --- BINLOG.PB -------------------------------------------------------------

// Opens BINLOG.PB (its diagnostics on run.diagnostics); false when it cannot
// be opened, and the scan is then skipped.
bool OpenCallLog(const RunContext& run, doorkit::RecordReader& file);

// A part of the call log. Its cuts lie where a day begins: at a record
// whose date is valid and differs from the valid date of the record before,
// so that no day is shared by two parts (the records of a day, and the calls
// of each user in it, are then counted in one). The part takes its records
// from the first day that begins at or after `range.from` (record 0 always
// begins one) up to the first day that begins at or after `range.to`; a part
// in which no day begins is empty, and the part before it goes on over it.
// The speeds outside kSpeedTable that a part met, the first
// kListedOtherSpeeds in the order met, with their calls; `more` when it met
// others after them.
struct OtherSpeedsMet {
  std::vector<std::pair<std::int32_t, std::int32_t>> first;
  bool more = false;
};

struct CallLogPart {
  PartRange range;
  // The records taken, first .. end - 1; first == end when it took none.
  std::uint64_t first = 0;
  std::uint64_t end = 0;
  // What its records give: the sums, the records of the call log, and the
  // entries of the last 29 callers that belong to its records (its
  // otherSpeedCalls and monthDays stay empty: the merge makes them).
  CallLogTables tables;
  OtherSpeedsMet otherSpeeds;
  // The dates of the file's first and last record are valid (where the
  // part holds them).
  bool firstDated = false;
  bool lastDated = false;
};

// Scans a part of `file` (opened by OpenCallLog) into part.tables, which hold
// the day starts of the window (SetUpDayWindow) and zeros otherwise.
Status ScanCallLogPart(const doorkit::RecordReader& file, std::int16_t tzOffset, CallLogPart& part,
                       doorkit::Terminal& terminal);

// Puts the parts of `file` (all of them, in file order) into `tables`, which
// hold the day starts of the window and zeros otherwise. Not ok when
// records that must be read again for the speeds outside kSpeedTable
// cannot be (a part that met very many of them).
Status MergeCallLogParts(const doorkit::RecordReader& file, std::int16_t tzOffset,
                         std::span<const CallLogPart> parts, CallLogTables& tables);

// --- top lists of parts ----------------------------------------------------

// The candidates a part offers to one top list: the sixteen that rank first
// among them (by value; of equal values the earlier record first) and the
// last one offered. MergeTopCandidates makes from the candidates of all parts
// the list that the offers of one pass over the whole file leave.
class TopCandidates {
 public:
  // Ascending: the largest values rank first (OfferAscending); descending:
  // the smallest (OfferDescending).
  explicit TopCandidates(bool descending = false) : descending_(descending) {}

  // The user of record `record` (numbered from 0 in the file; the records
  // come in file order) with its name as stored and its value.
  void Offer(std::string_view name, std::int32_t value, std::uint64_t record) {
    last_.record = record;
    last_.value = value;
    last_.length = static_cast<std::uint8_t>(std::min(name.size(), kTopNameLength));
    std::copy_n(name.data(), last_.length, last_.name.data());
    offered_ = true;
    if (count_ == best_.size() && !Beats(value, best_.back().value)) return;  // the usual case
    Insert();
  }

  bool descending() const { return descending_; }

 private:
  friend void MergeTopCandidates(std::span<const TopCandidates* const> parts, TopList& list);

  struct Candidate {
    std::array<char, kTopNameLength> name{};
    std::uint8_t length = 0;
    std::int32_t value = 0;
    std::uint64_t record = 0;

    std::string_view Name() const { return std::string_view(name.data(), length); }
  };

  // A value that ranks before `other` (equal values rank by their records).
  bool Beats(std::int32_t value, std::int32_t other) const {
    return descending_ ? value < other : value > other;
  }
  void Insert();

  bool descending_;
  std::array<Candidate, 16> best_{};  // best_[0] ranks first
  std::size_t count_ = 0;
  Candidate last_;
  bool offered_ = false;
};

// The list one pass would leave after every candidate of `parts` (in file
// order; all of one direction) was offered to `list`, which holds its start
// values: entries 1..15 the fifteen that rank first, and entry 0 what the
// last offer left there.
void MergeTopCandidates(std::span<const TopCandidates* const> parts, TopList& list);

// --- USERS.BBS ---------------------------------------------------------------

// Opens USERS.BBS; not ok when it cannot be opened (the scan then fails).
Status OpenUsers(const RunContext& run, doorkit::RecordReader& file);

// The users of a part and what they give.
struct UserPart {
  PartRange range;
  // Its counts, new users, levels, call buckets, ages (those of unknown age
  // too) and total messages, and its own table of the coming birthdays, as
  // one pass over the part fills them. The sums of values that may be
  // negative, the top lists, the users of known age and the new users of
  // every month are kept below instead.
  UserTables tables;
  SaturatingSum<std::int32_t> downloads;
  SaturatingSum<std::int32_t> uploads;
  SaturatingSum<std::int32_t> downloadKB;
  SaturatingSum<std::int32_t> uploadKB;
  SaturatingSum<std::int32_t> ageSum;
  TopCandidates topDownloads;
  TopCandidates topUploads;
  TopCandidates topMessages;
  TopCandidates topDownloadKB;
  TopCandidates topUploadKB;
  TopCandidates topCalls;
  TopCandidates topAbsent{true};
  // The caller's places: counted here where the caller's own values are
  // known (the drop file's counters, or in the first part those of the
  // caller's record once it is found); else the values of the records are
  // kept, with the first of the caller's name, for the merge.
  std::array<std::int32_t, 6> callerRank{};
  std::vector<std::array<std::int32_t, 6>> values;
  std::optional<std::size_t> callerRecord;  // into values
  // The names of the users to exclude, when the scan lists them.
  std::vector<std::string> usersToExclude;
  // The users of known age (AgeStats::users), and the users' first calls in
  // file order, a run of users of one date in one word: a year whose last
  // digit is lost is read from the first calls after it.
  std::uint64_t knownAges = 0;
  std::vector<std::uint32_t> firstCalls;
};

// Scans a part of `file` (opened by OpenUsers) into `part`. The birthday
// window, the pivot of two-digit years and the year of a date whose last
// digit is lost go by `today`, the clock's date (not the run's), read once
// for all parts.
Status ScanUserPart(const AnalysisInput& in, const AnalysisResults& out,
                    const doorkit::DateTime& today, const doorkit::RecordReader& file,
                    UserPart& part, doorkit::Terminal& terminal);

// After the last part's progress: the cursor back at the top left, as each
// record of the user scan leaves it.
void EndUserProgress(std::uint64_t records, doorkit::Terminal& terminal);

// Puts the parts (all of them, in file order) of a file of `records` records
// into out.stats.users, the caller's standing and out.usersToExclude;
// `today` as the parts were scanned with.
void MergeUserParts(const AnalysisInput& in, std::span<UserPart> parts, std::uint64_t records,
                    const doorkit::DateTime& today, const AnalysisResults& out);

// --- USERSPB.BBS -------------------------------------------------------------

// Opens USERSPB.BBS; not ok when it cannot be opened (a scan of it is then
// skipped).
Status OpenExtendedUsers(const RunContext& run, doorkit::RecordReader& file);

struct ExtUserPart {
  PartRange range;
  SaturatingSum<std::int32_t> onlineMinutes;
  TopCandidates topOnlineTime;
  // The online minutes of the part's last record of the caller.
  std::optional<std::int32_t> callerOnlineMinutes;
};

// Scans a part of `file` (opened by OpenExtendedUsers) into `part`.
Status ScanExtendedUserPart(const AnalysisInput& in, const AnalysisResults& out,
                            const doorkit::RecordReader& file, ExtUserPart& part,
                            doorkit::Terminal& terminal);

// Puts the parts (all of them, in file order) into out.stats.online and the
// caller's online minutes.
void MergeExtendedUserParts(std::span<const ExtUserPart> parts, const AnalysisResults& out);

}  // namespace korvan
