#pragma once
// The byte layout of each record of the snapshot files, one encoder and one
// decoder per table entry. Integers are little-endian; texts are a length
// byte and their capacity of character bytes, zero beyond the length.
//
// Each Encode writes exactly its record size into `out` (nothing when `out`
// is shorter), unused bytes zero. Each Decode fills every field of the entry
// from a record of its size; a shorter `in` leaves the entry untouched, so a
// caller may hand over whatever whole records a file supplies.

#include <cstddef>

#include "base/coding.h"
#include "store/statistics.h"

namespace korvan {

constexpr std::size_t kMonthCellSize = 11;
constexpr std::size_t kCallsBySpeedSize = 28;
constexpr std::size_t kRecentEntrySize = 79;
constexpr std::size_t kSystemTotalsSize = 596;
constexpr std::size_t kTopEntrySize = 28;
constexpr std::size_t kLevelEntrySize = 8;
constexpr std::size_t kAgeStatsSize = 105;
constexpr std::size_t kBirthdayEntrySize = 42;

void EncodeRecord(MutableBytes out, const MonthCell& cell);
void EncodeRecord(MutableBytes out, const CallsBySpeed& speeds);  // entries 1..14
void EncodeRecord(MutableBytes out, const RecentEntry& entry);
void EncodeRecord(MutableBytes out, const SystemTotals& totals);
void EncodeRecord(MutableBytes out, const TopEntry& entry);
void EncodeRecord(MutableBytes out, const LevelEntry& entry);
void EncodeRecord(MutableBytes out, const AgeStats& ages);  // ageCount 1..99
void EncodeRecord(MutableBytes out, const BirthdayEntry& entry);

void DecodeRecord(Bytes in, MonthCell& cell);
void DecodeRecord(Bytes in, CallsBySpeed& speeds);  // entry 0 untouched
void DecodeRecord(Bytes in, RecentEntry& entry);
void DecodeRecord(Bytes in, SystemTotals& totals);
void DecodeRecord(Bytes in, TopEntry& entry);
void DecodeRecord(Bytes in, LevelEntry& entry);
void DecodeRecord(Bytes in, AgeStats& ages);  // ageCount[0] untouched
void DecodeRecord(Bytes in, BirthdayEntry& entry);

}  // namespace korvan
