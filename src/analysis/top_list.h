#pragma once
// The ranking of top lists and of the birthday table.
//
// A candidate is written into entry 0 (the scratch slot) and then ranked.
// Each operation gives exactly the result of an exchange sort over the whole
// array (for i < j, exchange when entry i must stand above entry j; equal
// keys are never exchanged), provided entries 1..N are in order before the
// call, which ranking from the start values on keeps them. Done as an
// insertion: a candidate that does not pass entry 1 costs one comparison.

#include <cstdint>
#include <string_view>

#include "store/statistics.h"

namespace korvan {

// Ascending list (the fifteen largest values, entry 15 the largest): the
// candidate rises past every entry whose value is strictly smaller; the
// smallest of the sixteen values ends in entry 0.
void RankAscending(TopList& list);

// Descending list (TopAbsent, the fifteen smallest values): the candidate
// rises past every entry whose value is strictly larger.
void RankDescending(TopList& list);

// The birthday in entry 0 rises past every entry with a smaller daysKey, so
// empty entries (key 0) stay first and, among equal keys, the birthday filed
// later stands first.
void RankBirthday(BirthdayTable& table);

// Offers a candidate to a list: its name, cut to kTopNameLength
// characters, and its value are written into entry 0 and ranked with
// RankAscending (OfferAscending) or RankDescending (OfferDescending).
void OfferAscending(TopList& list, std::string_view name, std::int32_t value);
void OfferDescending(TopList& list, std::string_view name, std::int32_t value);

}  // namespace korvan
