#include "session/key_queue.h"

#include <algorithm>
#include <string>

namespace korvan::doorkit {
namespace {

std::size_t Index(char c) { return static_cast<unsigned char>(c); }

}  // namespace

void KeyQueue::Start(bool telnet, TimePoint now) {
  telnet_ = telnet;
  telnetFilter_ = TelnetFilter();
  decoder_ = KeyDecoder();
  decoded_.clear();
  keys_.clear();
  plainCount_.fill(0);
  lastByte_ = lastKey_ = now;
}

void KeyQueue::Keep() {
  for (const Key& key : decoded_) {
    if (keys_.size() >= kMaxKeys) break;
    keys_.push_back(key);
    if (!key.special) ++plainCount_[Index(key.ch)];
  }
  decoded_.clear();
}

void KeyQueue::Feed(std::string_view bytes, TimePoint now) {
  lastByte_ = now;
  std::string filtered;
  if (telnet_) {
    telnetFilter_.Feed(bytes, filtered);
    bytes = filtered;
  }
  decoder_.Feed(bytes, decoded_);
  Keep();
  if (!bytes.empty()) lastKey_ = now;
}

std::optional<KeyQueue::TimePoint> KeyQueue::EscapeDeadline() const {
  if (!decoder_.pending()) return std::nullopt;
  return lastByte_ + KeyDecoder::kEscapeTimeout;
}

void KeyQueue::ExpireEscape(TimePoint now) {
  if (decoder_.pending() && now >= lastByte_ + KeyDecoder::kEscapeTimeout) {
    decoder_.Expire(decoded_);
    Keep();
  }
}

Key KeyQueue::Pop() {
  Key key = keys_.front();
  keys_.pop_front();
  if (!key.special) --plainCount_[Index(key.ch)];
  return key;
}

bool KeyQueue::TakeFirstOf(std::string_view keys) {
  if (std::none_of(keys.begin(), keys.end(), [this](char c) { return plainCount_[Index(c)] > 0; }))
    return false;
  for (auto it = keys_.begin(); it != keys_.end(); ++it) {
    if (!it->special && keys.find(it->ch) != std::string_view::npos) {
      --plainCount_[Index(it->ch)];
      keys_.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace korvan::doorkit
