/*
 * Two state machines that take input byte by byte and keep their state between calls, so a telnet
 * command or an escape sequence may be split across reads at any point. The filter passes on data
 * bytes, and the decoder appends the keys it finds to the caller's queue. An ESC alone looks like
 * the start of a sequence, so the decoder holds it until another byte or Expire settles which it
 * was.
 */
#include "session/key_decoder.h"

namespace korvan::doorkit {
namespace {

constexpr unsigned char kIac = 255;
constexpr unsigned char kSb = 250;
constexpr unsigned char kSe = 240;
constexpr unsigned char kWill = 251;
constexpr unsigned char kDont = 254;

constexpr unsigned char kEsc = 0x1b;
constexpr unsigned char kCr = '\r';
constexpr unsigned char kLf = '\n';

bool IsPrintableAscii(unsigned char b) { return b >= 0x20 && b <= 0x7e; }

}  // namespace

void TelnetFilter::Feed(std::string_view bytes, std::string& out) {
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    switch (state_) {
      case State::kData:
        if (b == kIac) {
          state_ = State::kIac;
        } else {
          out.push_back(c);
        }
        break;
      case State::kIac:
        if (b == kIac) {
          out.push_back(c);
          state_ = State::kData;
        } else if (b == kSb) {
          state_ = State::kSub;
        } else if (b >= kWill && b <= kDont) {
          state_ = State::kOption;
        } else {
          state_ = State::kData;  // a two-byte command (NOP, GA, AYT ...)
        }
        break;
      case State::kOption:
        // The option byte is dropped whatever its value; even a 255 here starts no new command.
        state_ = State::kData;
        break;
      case State::kSub:
        if (b == kIac) state_ = State::kSubIac;
        break;
      case State::kSubIac:
        // Only IAC SE ends a subnegotiation; IAC IAC is a 255 inside it.
        state_ = b == kSe ? State::kData : State::kSub;
        break;
    }
  }
}

void AppendDoublingIac(std::string_view bytes, std::string& out) {
  for (char c : bytes) {
    out.push_back(c);
    if (static_cast<unsigned char>(c) == kIac) out.push_back(c);
  }
}

void KeyDecoder::Feed(std::string_view bytes, std::deque<Key>& keys) {
  for (char c : bytes) Feed(static_cast<unsigned char>(c), keys);
}

void KeyDecoder::EmitSpecial(std::deque<Key>& keys) {
  keys.push_back(Key{static_cast<char>(kEsc), true});
  state_ = State::kGround;
  csiOpened_ = false;
}

void KeyDecoder::Feed(unsigned char b, std::deque<Key>& keys) {
  switch (state_) {
    case State::kAfterCr:
      // Leaves this state before looking at the byte, so CR CR falls through and gives two Enters.
      state_ = State::kGround;
      if (b == kLf || b == 0) return;  // CR LF and CR NUL are one Enter
      [[fallthrough]];
    case State::kGround:
      if (b == kEsc) {
        state_ = State::kEscape;
      } else if (b == kCr || b == kLf) {
        keys.push_back(Key{static_cast<char>(kCr), false});
        if (b == kCr) state_ = State::kAfterCr;
      } else if (b == 0) {
        state_ = State::kNul;
      } else {
        keys.push_back(Key{static_cast<char>(b), false});
      }
      return;
    case State::kEscape:
      if (b == '[') {
        state_ = State::kCsi;
        csiOpened_ = true;
      } else if (b == 'O') {
        state_ = State::kFinalByte;
      } else if (b == kEsc) {
        // The state stays kEscape, as the second ESC may open a sequence: ESC ESC [ A gives an ESC
        // key, then one special key.
        keys.push_back(Key{static_cast<char>(kEsc), false});  // ESC ESC: the first was alone
      } else if (IsPrintableAscii(b)) {
        EmitSpecial(keys);  // VT52 cursor keys, Alt+key
      } else {
        keys.push_back(Key{static_cast<char>(kEsc), false});
        state_ = State::kGround;
        // Decoded afresh from kGround, so ESC CR gives an ESC key and an Enter.
        Feed(b, keys);
      }
      return;
    case State::kCsi:
      // Only a '[' directly after ESC [ counts here; after a parameter byte it is a final byte and
      // ends the sequence.
      if (b == '[' && csiOpened_) {
        state_ = State::kFinalByte;  // the Linux console's ESC [ [ A
      } else if (b >= 0x20 && b <= 0x3f) {
        csiOpened_ = false;  // a parameter or intermediate byte: the sequence goes on
      } else if (b >= 0x40 && b <= 0x7e) {
        // For ESC [ 1 ; 5 C, the bytes 1 ; 5 keep the state and C lands here: one special key for
        // all six.
        EmitSpecial(keys);
      } else {
        EmitSpecial(keys);
        // A control byte or one above 0x7e breaks off the sequence but is still input. EmitSpecial
        // must come first: it resets the state, without which this call would land in kCsi again.
        Feed(b, keys);
      }
      return;
    case State::kFinalByte:
      if (IsPrintableAscii(b)) {
        EmitSpecial(keys);
      } else {
        EmitSpecial(keys);
        Feed(b, keys);
      }
      return;
    case State::kNul:
      // DoorWay: NUL and the PC scan code of the key.
      if (b == 0) return;
      // These bytes are taken as input of their own, so the NUL before them is dropped without a
      // key.
      if (b == kCr || b == kLf || b == kEsc || b >= 0x80) {
        state_ = State::kGround;
        Feed(b, keys);
      } else {
        EmitSpecial(keys);
      }
      return;
  }
}

bool KeyDecoder::pending() const {
  // kAfterCr is left out: its Enter is already queued, so no key hangs on a time-out.
  return state_ == State::kEscape || state_ == State::kCsi || state_ == State::kFinalByte ||
         state_ == State::kNul;
}

void KeyDecoder::Expire(std::deque<Key>& keys) {
  switch (state_) {
    case State::kEscape:
      keys.push_back(Key{static_cast<char>(kEsc), false});
      break;
    case State::kCsi:
    case State::kFinalByte:
      keys.push_back(Key{static_cast<char>(kEsc), true});
      break;
    case State::kNul:
    case State::kGround:
      break;
    case State::kAfterCr:
      return;  // a late LF still belongs to its CR
  }
  state_ = State::kGround;
  csiOpened_ = false;
}

}  // namespace korvan::doorkit
