#pragma once
// The keys a caller has typed and the program has not taken yet. The bytes
// from the line pass the telnet filter (on a telnet line) and the key
// decoder (key_decoder.h); a lone ESC, or an unfinished sequence, becomes a
// key once no byte has followed it for KeyDecoder::kEscapeTimeout. The
// queue also knows when the last byte and the last key came: the time of
// the last key is what the inactivity limit counts from.
//
// The queue holds at most kMaxKeys keys; what a caller types beyond them
// while none is taken is dropped, as a keyboard buffer does. Whether a key
// of a set is queued is told from a count per character, so that a screen
// that asks for its stop keys after every piece costs the same however much
// was typed ahead.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "session/key_decoder.h"

namespace korvan::doorkit {

class KeyQueue {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  static constexpr std::size_t kMaxKeys = 256;

  // Empties the queue for a session; `now` counts as the last byte and key.
  void Start(bool telnet, TimePoint now);

  // Takes in bytes that arrived at `now`. Telnet negotiation alone is no
  // activity: only bytes that reach the decoder set the time of the last key.
  void Feed(std::string_view bytes, TimePoint now);
  // When an unfinished sequence is due to end, if one waits.
  std::optional<TimePoint> EscapeDeadline() const;
  // Ends an unfinished sequence whose time is over at `now`.
  void ExpireEscape(TimePoint now);

  bool empty() const { return keys_.empty(); }
  std::size_t size() const { return keys_.size(); }
  // The oldest key, taken out of the queue. The queue must not be empty.
  Key Pop();
  // Takes out the oldest key that is one of `keys` (never a cursor or
  // function key); true when there was one. The others stay queued.
  bool TakeFirstOf(std::string_view keys);

  TimePoint lastKey() const { return lastKey_; }

 private:
  // Queues the keys the decoder made, as far as there is room.
  void Keep();

  bool telnet_ = false;
  TelnetFilter telnetFilter_;
  KeyDecoder decoder_;
  std::deque<Key> decoded_;  // the decoder's keys of one Feed, before Keep
  std::deque<Key> keys_;
  // The queued keys that are no cursor or function key, by character.
  std::array<std::uint32_t, 256> plainCount_{};
  TimePoint lastByte_{};
  TimePoint lastKey_{};
};

}  // namespace korvan::doorkit
