#pragma once
// The ranking of top lists and of the birthday table.
//
// A candidate is written into entry 0 (the scratch slot) and then ranked.
// Each operation gives exactly the result of an exchange sort over the whole
// array (for i < j, exchange when entry i must stand above entry j; equal
// keys are never exchanged), provided entries 1..N are in order before the
// call, as they always are from the start values on. Done as an insertion: a
// candidate that does not pass entry 1 costs one comparison.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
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

// A candidate's name as a top list stands it: cut to kTopNameLength
// characters, held by value (copying it costs no allocation).
struct TopName {
  std::array<char, kTopNameLength> chars{};
  std::size_t length = 0;

  explicit TopName(std::string_view name)
      : length(name.size() < kTopNameLength ? name.size() : kTopNameLength) {
    name.copy(chars.data(), length);
  }
  std::string_view view() const { return std::string_view(chars.data(), length); }
};

// Offers candidates to one list with the result of the plain offer (the
// name and the value written into entry 0, then RankAscending or
// RankDescending), but a candidate that does not rise past entry 1 costs one
// comparison: it leaves its value in entry 0 and its name waits here, to be
// written by Finish after the last offer.
class TopListOffer {
 public:
  TopListOffer(TopList& list, bool ascending) : list_(list), ascending_(ascending) {}

  void Offer(const TopName& name, std::int32_t value) {
    const std::int32_t first = list_.entries[1].value;
    if (ascending_ ? first < value : first > value) {
      Enter(name, value);
      return;
    }
    list_.entries[0].value = value;
    pending_ = name;
  }
  // Writes the name of a last candidate that stayed in entry 0.
  void Finish();

 private:
  void Enter(const TopName& name, std::int32_t value);

  TopList& list_;
  bool ascending_;
  std::optional<TopName> pending_;
};

}  // namespace korvan
