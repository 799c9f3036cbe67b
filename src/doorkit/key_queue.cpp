/*
 * Turns bytes from the line into queued keys, passing them through the telnet filter first when
 * telnet is set. A pending escape waits for more bytes or for ExpireEscape to find its timeout
 * passed.
 */
#include "doorkit/key_queue.h"

#include <string>

namespace korvan::doorkit {

void KeyQueue::Start(bool telnet, TimePoint now) {
  telnet_ = telnet;
  telnetFilter_ = TelnetFilter();
  decoder_ = KeyDecoder();
  keys_.clear();
  lastByte_ = lastKey_ = now;
}

void KeyQueue::Feed(std::string_view bytes, TimePoint now) {
  lastByte_ = now;
  std::string filtered;
  if (telnet_) {
    telnetFilter_.Feed(bytes, filtered);
    bytes = filtered;
  }
  decoder_.Feed(bytes, keys_);
  // Input that the filter consumes entirely moves lastByte_, and so the escape deadline, but not
  // lastKey_.
  if (!bytes.empty()) lastKey_ = now;
}

std::optional<KeyQueue::TimePoint> KeyQueue::EscapeDeadline() const {
  if (!decoder_.pending()) return std::nullopt;
  return lastByte_ + KeyDecoder::kEscapeTimeout;
}

void KeyQueue::ExpireEscape(TimePoint now) {
  if (decoder_.pending() && now >= lastByte_ + KeyDecoder::kEscapeTimeout) decoder_.Expire(keys_);
}

// The queue must not be empty.
Key KeyQueue::Pop() {
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

// Removes only the first match; keys ahead of it stay queued.
bool KeyQueue::TakeFirstOf(std::string_view keys) {
  for (auto it = keys_.begin(); it != keys_.end(); ++it) {
    if (!it->special && keys.find(it->ch) != std::string_view::npos) {
      keys_.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace korvan::doorkit
