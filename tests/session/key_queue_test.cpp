#include "session/key_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace korvan::doorkit {
namespace {

using Time = KeyQueue::TimePoint;

// A caller who types (or pastes) far ahead fills the queue up to its bound;
// the rest is dropped, and what is queued comes out in order.
TEST(KeyQueue, HoldsAtMostItsBoundAndDropsTheRest) {
  KeyQueue queue;
  queue.Start(false, Time{});
  std::string typed;
  for (std::size_t i = 0; i < 3 * KeyQueue::kMaxKeys; ++i) typed += static_cast<char>('a' + i % 26);
  queue.Feed(typed.substr(0, 100), Time{});
  queue.Feed(typed.substr(100), Time{});
  EXPECT_EQ(queue.size(), KeyQueue::kMaxKeys);
  // A stop key typed now finds no room while the queue is full ...
  queue.Feed("S", Time{});
  EXPECT_FALSE(queue.TakeFirstOf("S"));
  for (std::size_t i = 0; i < KeyQueue::kMaxKeys; ++i) {
    EXPECT_EQ(queue.Pop().ch, typed[i]) << i;
  }
  EXPECT_TRUE(queue.empty());
  // ... and counts once there is room again.
  queue.Feed("xs", Time{});
  EXPECT_TRUE(queue.TakeFirstOf("sS"));
  EXPECT_EQ(queue.Pop().ch, 'x');
}

// The stop-key test takes the oldest key of the set and leaves the others;
// cursor keys never match, whatever their character.
TEST(KeyQueue, TakeFirstOfTakesTheOldestMatchOnly) {
  KeyQueue queue;
  queue.Start(false, Time{});
  queue.Feed("ab\x1b[Ss", Time{});
  EXPECT_FALSE(queue.TakeFirstOf("q"));
  EXPECT_FALSE(queue.TakeFirstOf("\x1b"));
  EXPECT_TRUE(queue.TakeFirstOf("sS"));
  EXPECT_FALSE(queue.TakeFirstOf("sS"));
  EXPECT_EQ(queue.Pop().ch, 'a');
  EXPECT_EQ(queue.Pop().ch, 'b');
  Key cursor = queue.Pop();
  EXPECT_TRUE(cursor.special);
  EXPECT_TRUE(queue.empty());
  EXPECT_FALSE(queue.TakeFirstOf("ab"));
}

}  // namespace
}  // namespace korvan::doorkit
