/*
 * Checks the ranking of candidates in the fixed tables behind the top lists and the birthday list.
 * A candidate is placed in entry 0, and a Rank function moves it to its place: the best stands in
 * the highest entry, 15 or 300, and whatever falls out ends in entry 0. The OfferAscending and
 * OfferDescending functions take a name and a value directly. Simple exchange sorts and a stable
 * sort serve as independent references, compared after each candidate. Top lists put the earlier
 * of equal values first, birthdays the later.
 */
#include "analysis/top_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace korvan {
namespace {

// The exchange sorts as ProBoard statistics doors did them: every pair i < j,
// exchanged when entry i must stand above entry j.
void ExchangeSortAscending(TopList& list) {
  // Works upwards from entry 0, so the smallest value ends there and the largest in entry 15.
  // Equal values are not exchanged, which decides how ties come out.
  for (std::size_t i = 0; i < 16; ++i) {
    for (std::size_t j = i + 1; j < 16; ++j) {
      if (list.entries[i].value > list.entries[j].value) {
        std::swap(list.entries[i], list.entries[j]);
      }
    }
  }
}

// The mirror image: the largest value ends in entry 0 and the smallest in 15, the order wanted
// where a small value ranks high.
void ExchangeSortDescending(TopList& list) {
  for (std::size_t i = 0; i < 16; ++i) {
    for (std::size_t j = i + 1; j < 16; ++j) {
      if (list.entries[i].value < list.entries[j].value) {
        std::swap(list.entries[i], list.entries[j]);
      }
    }
  }
}

void ExchangeSortBirthdays(BirthdayTable& table) {
  // Covers entries 0 to 300, so one pass makes 45150 comparisons. Unused entries have key 0 and
  // gather at the low end.
  for (std::size_t i = 0; i <= 300; ++i) {
    for (std::size_t j = i + 1; j <= 300; ++j) {
      if (table[i].daysKey > table[j].daysKey) std::swap(table[i], table[j]);
    }
  }
}

TopList Offered(const std::vector<std::int32_t>& values) {
  TopList list;
  // Names count from 1, so "user1" is the first to arrive and a name tells the order of its offer.
  for (std::size_t i = 0; i < values.size(); ++i)
    OfferAscending(list, "user" + std::to_string(i + 1), values[i]);
  return list;
}

TEST(RankAscending, EqualValuesKeepTheOrderOfArrival) {
  TopList list = Offered({5, 5, 5});
  // The first arrival holds the top place, and later equals line up below it.
  EXPECT_EQ(list.entries[15].name, "user1");
  EXPECT_EQ(list.entries[14].name, "user2");
  EXPECT_EQ(list.entries[13].name, "user3");
  for (int i = 13; i <= 15; ++i) EXPECT_EQ(list.entries[i].value, 5);
  for (int i = 1; i <= 12; ++i) {
    EXPECT_EQ(list.entries[i].name, "");
    EXPECT_EQ(list.entries[i].value, 0);
  }
}

TEST(RankAscending, MixedValues) {
  TopList list = Offered({3, 7, 5, 7, 1});
  // Listed from first place down: place 0 is entry 15. user2 precedes user4 because it reached 7
  // earlier.
  const std::pair<const char*, int> expected[] = {
      {"user2", 7}, {"user4", 7}, {"user3", 5}, {"user1", 3}, {"user5", 1}};
  for (int place = 0; place < 5; ++place) {
    SCOPED_TRACE(place);
    EXPECT_EQ(list.entries[15 - place].name, expected[place].first);
    EXPECT_EQ(list.entries[15 - place].value, expected[place].second);
  }
  EXPECT_EQ(list.entries[10].name, "");
}

TEST(RankAscending, SeventeenEqualValues) {
  TopList list = Offered(std::vector<std::int32_t>(17, 10));
  for (int place = 1; place <= 15; ++place) {
    EXPECT_EQ(list.entries[16 - place].name, "user" + std::to_string(place));
  }
  // The list is full after 15 equal values. user16 fails to enter and is overwritten in entry 0 by
  // user17, which stays there.
  EXPECT_EQ(list.entries[0].name, "user17");
}

TEST(RankAscending, FullListCutOff) {
  std::vector<std::int32_t> values(14, 9);
  values.push_back(1);  // the fifteenth place
  TopList list = Offered(values);
  // Entry 1 is the lowest place of the list, and the tests below try to displace what stands in
  // it.
  ASSERT_EQ(list.entries[1].name, "user15");
  OfferAscending(list, "equal", 1);
  // An equal value does not displace a listed one, so the candidate remains in entry 0.
  EXPECT_EQ(list.entries[0].name, "equal");
  EXPECT_EQ(list.entries[1].name, "user15");
  OfferAscending(list, "better", 2);
  EXPECT_EQ(list.entries[1].name, "better");
  // The displaced entry moves to 0, where the next candidate will overwrite it.
  EXPECT_EQ(list.entries[0].name, "user15");
}

TEST(RankAscending, ZeroNeverEntersAListOfStartValues) {
  // Fresh entries have the value 0, and a candidate must exceed it to get in. Neither 0 nor -4
  // does, so the last one offered is left in entry 0.
  TopList list = Offered({0, -4});
  for (int i = 1; i <= 15; ++i) EXPECT_EQ(list.entries[i].name, "");
  EXPECT_EQ(list.entries[0].name, "user2");
}

TEST(RankDescending, KeepsTheSmallestAndStopsAtTheStartValue) {
  TopList list;
  // A descending list needs a large start value in its entries; with the usual 0 no positive
  // candidate could be smaller and enter.
  for (TopEntry& e : list.entries) e.value = kAbsentStartValue;
  const std::pair<const char*, std::int32_t> offers[] = {
      {"a", 900000000}, {"b", 800000000}, {"c", 900000000}, {"never", kAbsentStartValue}};
  for (const auto& [name, value] : offers) {
    list.entries[0].name = name;
    list.entries[0].value = value;
    RankDescending(list);
  }
  EXPECT_EQ(list.entries[15].name, "b");
  EXPECT_EQ(list.entries[14].name, "a");
  EXPECT_EQ(list.entries[13].name, "c");
  EXPECT_EQ(list.entries[12].name, "");
  EXPECT_EQ(list.entries[12].value, kAbsentStartValue);
  // A value equal to the start value does not beat it, so this candidate stays in entry 0.
  EXPECT_EQ(list.entries[0].name, "never");
}

// The insertion gives the exchange sort's result, entry 0 included, over
// random candidates with many ties, for both orders.
TEST(RankAscending, SameResultAsTheExchangeSort) {
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    TopList fast;
    TopList slow;
    TopList fastDown;
    TopList slowDown;
    for (TopEntry& e : fastDown.entries) e.value = kAbsentStartValue;
    slowDown = fastDown;
    // With 1 to 40 possible values for 60 candidates, ties are certain in each round. The shift by
    // 3 adds values below the start value 0.
    const int range = 1 + static_cast<int>(random() % 40);
    for (int n = 0; n < 60; ++n) {
      std::string name = "u" + std::to_string(n);
      auto value = static_cast<std::int32_t>(random() % static_cast<unsigned>(range)) - 3;
      // The four lists get the same candidate in entry 0 before ranking, since ranking reads it
      // from there.
      for (TopList* list : {&fast, &slow, &fastDown, &slowDown}) {
        list->entries[0].name = name;
        list->entries[0].value = value;
      }
      RankAscending(fast);
      ExchangeSortAscending(slow);
      RankDescending(fastDown);
      ExchangeSortDescending(slowDown);
      // Comparing after each candidate, and not just at the end, names the step at which two lists
      // part.
      for (std::size_t i = 0; i < 16; ++i) {
        ASSERT_EQ(fast.entries[i].name, slow.entries[i].name) << round << " " << n << " " << i;
        ASSERT_EQ(fast.entries[i].value, slow.entries[i].value);
        ASSERT_EQ(fastDown.entries[i].name, slowDown.entries[i].name);
        ASSERT_EQ(fastDown.entries[i].value, slowDown.entries[i].value);
      }
    }
  }
}

TEST(RankBirthday, SameResultAsTheExchangeSort) {
  std::mt19937 random(5);
  for (int round = 0; round < 8; ++round) {
    BirthdayTable fast{};
    BirthdayTable slow{};
    // Up to 400 birthdays: more than the table holds in some rounds.
    const int count = 50 * (round + 1);
    for (int n = 0; n < count; ++n) {
      BirthdayEntry entry;
      entry.name = "u" + std::to_string(n);
      // Eight possible keys make most birthdays tie, so the order among equals is tested heavily.
      entry.daysKey = 1 + static_cast<std::int32_t>(random() % 8);
      // The running number makes tied entries distinct, so a swapped pair cannot pass unnoticed.
      entry.age = static_cast<std::int16_t>(n);
      entry.dateText = std::to_string(n % 28 + 1) + ".3.1990";
      entry.isToday = entry.daysKey == 1 ? 1 : 0;
      fast[0] = entry;
      slow[0] = entry;
      RankBirthday(fast);
      ExchangeSortBirthdays(slow);
      for (std::size_t i = 0; i <= 300; ++i) {
        ASSERT_EQ(fast[i], slow[i]) << round << " " << n << " " << i;
      }
    }
  }
}

// Random offers (names of every length, many ties, both orders) against
// the list as a stable sort of everything offered gives it: the start
// entries first, then the candidates in the order of their offers, the
// larger value (TopAbsent: the smaller) first; the best fifteen stand in
// entries 15 down to 1. Entry 0 holds the sixteenth when the last candidate
// entered the list, else that candidate.
TEST(OfferAscending, SameListAsAStableSortOfAllOffers) {
  std::mt19937 random(3);
  for (int round = 0; round < 400; ++round) {
    const bool ascending = round % 2 == 0;
    const std::int32_t start = ascending ? 0 : kAbsentStartValue;
    TopList list;
    for (TopEntry& e : list.entries) e.value = start;
    // The fifteen start entries come first in the reference, so the stable sort keeps them ahead
    // of a candidate that merely equals them.
    std::vector<TopEntry> offered(15, TopEntry{"", start});
    const int range = 1 + static_cast<int>(random() % 50);
    const int count = static_cast<int>(random() % 90);
    for (int n = 0; n < count; ++n) {
      // Up to 35 letters plus the number, so many names exceed the 23 characters the list keeps.
      // The number makes short names unique.
      std::string name(random() % 36, 'a');
      for (char& c : name) c = static_cast<char>('a' + random() % 26);
      name += std::to_string(n);
      auto value = static_cast<std::int32_t>(random() % static_cast<unsigned>(range)) - 5;
      if (!ascending && random() % 4 == 0) value = kAbsentStartValue;
      if (ascending) {
        OfferAscending(list, name, value);
      } else {
        OfferDescending(list, name, value);
      }
      offered.push_back(TopEntry{name.substr(0, 23), value});
      // Sorting indices instead of entries lets the last candidate be found again even when
      // another has the same name and value.
      std::vector<std::size_t> ranked(offered.size());  // indices into offered
      for (std::size_t i = 0; i < ranked.size(); ++i) ranked[i] = i;
      std::stable_sort(ranked.begin(), ranked.end(), [&](std::size_t a, std::size_t b) {
        return ascending ? offered[a].value > offered[b].value
                         : offered[a].value < offered[b].value;
      });
      TopList expected;
      for (std::size_t place = 0; place < 15; ++place) {
        // Place 0 goes to entry 15 and place 14 to entry 1.
        expected.entries[15 - place] = offered[ranked[place]];
      }
      const std::size_t last = offered.size() - 1;
      const bool entered =
          std::find(ranked.begin(), ranked.begin() + 15, last) != ranked.begin() + 15;
      // If the candidate entered, rank 15 is the entry it pushed out. On the first offer that is
      // one of the start entries.
      expected.entries[0] = offered[entered ? ranked[15] : last];
      ASSERT_EQ(list, expected) << round << " " << n;
    }
  }
}

TEST(RankBirthday, LaterOfEqualKeysStandsFirst) {
  BirthdayTable table{};
  for (const auto& [name, key] : {std::pair{"a", 3}, {"b", 1}, {"c", 3}}) {
    // Ranking leaves another entry in slot 0, so it is cleared before new fields are set.
    table[0] = BirthdayEntry{};
    table[0].name = name;
    table[0].daysKey = key;
    RankBirthday(table);
  }
  // Birthdays rank by rising key, with the largest in entry 300. When c arrives with key 3 it goes
  // below a, which has the same key, and b moves down to 298.
  EXPECT_EQ(table[298].name, "b");
  EXPECT_EQ(table[299].name, "c");
  EXPECT_EQ(table[300].name, "a");
  EXPECT_EQ(table[297].daysKey, 0);
}

}  // namespace
}  // namespace korvan
