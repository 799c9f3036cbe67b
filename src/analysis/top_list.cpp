#include "analysis/top_list.h"

#include <algorithm>

namespace korvan {
namespace {

// Entries 1..N-1 are in order; passes(entry) tells whether the candidate in
// entry 0 rises past that entry. The candidate goes above the last entry it
// passes, and the former entry 1 drops into entry 0; the entries keep their
// order otherwise (as the exchange sort leaves them).
template <typename Array, typename Passes>
void InsertCandidate(Array& entries, Passes passes) {
  auto begin = entries.begin() + 1;
  if (!passes(*begin)) return;  // the usual case: one comparison
  auto stop = std::partition_point(begin + 1, entries.end(), passes);
  std::rotate(entries.begin(), begin, stop);
}

}  // namespace

void RankAscending(TopList& list) {
  const std::int32_t candidate = list.entries[0].value;
  InsertCandidate(list.entries, [candidate](const TopEntry& e) { return e.value < candidate; });
}

void RankDescending(TopList& list) {
  const std::int32_t candidate = list.entries[0].value;
  InsertCandidate(list.entries, [candidate](const TopEntry& e) { return e.value > candidate; });
}

void RankBirthday(BirthdayTable& table) {
  const std::int32_t candidate = table[0].daysKey;
  InsertCandidate(table, [candidate](const BirthdayEntry& e) { return e.daysKey < candidate; });
}

}  // namespace korvan
