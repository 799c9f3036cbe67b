#include "analysis/scan_parts.h"

#include <algorithm>

namespace korvan {

std::vector<PartRange> CutIntoParts(std::uint64_t records, std::uint64_t parts) {
  if (parts == 0) parts = 1;
  if (parts > records) parts = records == 0 ? 1 : records;
  std::vector<PartRange> cuts(static_cast<std::size_t>(parts));
  for (std::uint64_t p = 0; p < parts; ++p) {
    cuts[p] = {records * p / parts, records * (p + 1) / parts};
  }
  return cuts;
}

void TopCandidates::Insert() {
  // The candidate goes after every kept one of at least its rank (equal
  // values came earlier and rank first); a full array drops its last.
  const Candidate candidate = last_;
  std::size_t at = 0;
  while (at < count_ && !Beats(candidate.value, best_[at].value)) ++at;
  if (count_ < best_.size()) ++count_;
  for (std::size_t k = count_ - 1; k > at; --k) best_[k] = best_[k - 1];
  best_[at] = candidate;
}

void MergeTopCandidates(std::span<const TopCandidates* const> parts, TopList& list) {
  // One pass leaves in entries 1..15 the fifteen that rank first among the
  // start values (which came before every candidate) and all candidates:
  // only the sixteen that rank first in each part can be among them. Its
  // last offer leaves in entry 0 the candidate itself when it did not enter
  // the list, else the entry it pushed out, which then ranks sixteenth.
  struct Ranked {
    std::string_view name;
    std::int32_t value;
    std::uint64_t order;  // 0 for a start value, record + 1 for a candidate
  };
  const bool descending = !parts.empty() && parts.front()->descending();
  const TopEntry start = list.entries[1];
  std::vector<Ranked> ranked(list.entries.size() - 1, Ranked{start.name, start.value, 0});
  const TopCandidates* lastPart = nullptr;
  for (const TopCandidates* part : parts) {
    for (std::size_t k = 0; k < part->count_; ++k) {
      const auto& c = part->best_[k];
      ranked.push_back({c.Name(), c.value, c.record + 1});
    }
    if (part->offered_) lastPart = part;
  }
  const auto before = [descending](const Ranked& a, const Ranked& b) {
    if (a.value != b.value) return descending ? a.value < b.value : a.value > b.value;
    return a.order < b.order;
  };
  const std::size_t kept = std::min<std::size_t>(ranked.size(), list.entries.size());
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(kept),
                    ranked.end(), before);
  // Entry 15 ranks first.
  for (std::size_t k = 1; k < list.entries.size(); ++k) {
    const Ranked& r = ranked[list.entries.size() - 1 - k];
    list.entries[k] = TopEntry{std::string(r.name), r.value};
  }
  if (lastPart == nullptr) return;  // no offer: entry 0 keeps its start value
  const auto& last = lastPart->last_;
  const bool entered =
      std::any_of(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(kept - 1),
                  [&last](const Ranked& r) { return r.order == last.record + 1; });
  const Ranked& sixteenth = ranked[kept - 1];
  list.entries[0] = entered ? TopEntry{std::string(sixteenth.name), sixteenth.value}
                            : TopEntry{std::string(last.Name()), last.value};
}

}  // namespace korvan
