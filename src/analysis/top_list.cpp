#include "analysis/top_list.h"

#include <algorithm>
#include <utility>

namespace korvan {
namespace {

// Entries 1..N-1 are in order; passes(entry) tells whether the candidate in
// entry 0 rises past that entry. The candidate goes above the last entry it
// passes, and the former entry 1 drops into entry 0; the entries keep their
// order otherwise (as the exchange sort leaves them). The entries passed
// move down by one, each moved once (a rotation by swaps would move each
// three times: the birthday table has 301 entries to pass).
template <typename Array, typename Passes>
void InsertCandidate(Array& entries, Passes passes) {
  auto begin = entries.begin() + 1;
  if (!passes(*begin)) return;  // the usual case: one comparison
  auto stop = std::partition_point(begin + 1, entries.end(), passes);
  auto candidate = std::move(entries[0]);
  std::move(begin, stop, entries.begin());
  *(stop - 1) = std::move(candidate);
}

void WriteCandidate(TopList& list, std::string_view name, std::int32_t value) {
  TopEntry& scratch = list.entries[0];
  scratch.name.assign(name.substr(0, kTopNameLength));
  scratch.value = value;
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

void OfferAscending(TopList& list, std::string_view name, std::int32_t value) {
  WriteCandidate(list, name, value);
  RankAscending(list);
}

void OfferDescending(TopList& list, std::string_view name, std::int32_t value) {
  WriteCandidate(list, name, value);
  RankDescending(list);
}

}  // namespace korvan
