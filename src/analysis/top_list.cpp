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

void TopListOffer::Enter(const TopName& name, std::int32_t value) {
  TopEntry& scratch = list_.entries[0];
  scratch.name.assign(name.view());
  scratch.value = value;
  if (ascending_) {
    RankAscending(list_);
  } else {
    RankDescending(list_);
  }
  pending_.reset();
}

void TopListOffer::Finish() {
  if (pending_) list_.entries[0].name.assign(pending_->view());
  pending_.reset();
}

}  // namespace korvan
