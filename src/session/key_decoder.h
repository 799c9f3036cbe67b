#pragma once
// Key input from a caller's terminal, as two byte-fed stages.
//
// TelnetFilter (only on a telnet socket) drops the telnet commands from the
// byte stream: IAC with a command byte, IAC WILL/WONT/DO/DONT with an option,
// IAC SB ... IAC SE; IAC IAC is a literal 255. Nothing is answered.
//
// KeyDecoder turns bytes into keys. An escape sequence of a cursor or
// function key (ESC [ ... final byte, ESC O x, ESC x, the DoorWay NUL x) is
// one special key that matches no menu key, never its letters, however many
// parameter bytes it has (none of them is kept). A lone ESC is a key of its own
// once no further byte has come for kEscapeTimeout (the owner calls Expire).
// CR LF and CR NUL are one CR; a lone LF is a CR too.

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace korvan::doorkit {

struct Key {
  // The character as typed; 0x1B for a special key.
  char ch = 0;
  // A cursor or function key: matches no key of a menu.
  bool special = false;

  bool operator==(const Key&) const = default;
};

class TelnetFilter {
 public:
  // Appends the data bytes among `bytes` to `out`.
  void Feed(std::string_view bytes, std::string& out);

 private:
  enum class State { kData, kIac, kOption, kSub, kSubIac };
  State state_ = State::kData;
};

// Appends `bytes` to `out` with every 255 doubled, as a telnet line needs.
void AppendDoublingIac(std::string_view bytes, std::string& out);

class KeyDecoder {
 public:
  static constexpr std::chrono::milliseconds kEscapeTimeout{250};

  void Feed(std::string_view bytes, std::deque<Key>& keys);
  void Feed(unsigned char byte, std::deque<Key>& keys);

  // True while an unfinished sequence waits for its next byte.
  bool pending() const;
  // No byte came for kEscapeTimeout: a lone ESC becomes an ESC key, an
  // unfinished sequence a special key, a lone NUL is dropped.
  void Expire(std::deque<Key>& keys);

 private:
  enum class State { kGround, kAfterCr, kEscape, kCsi, kFinalByte, kNul };
  void EmitSpecial(std::deque<Key>& keys);

  State state_ = State::kGround;
  bool csiOpened_ = false;  // the sequence so far is ESC [ and nothing more
};

}  // namespace korvan::doorkit
