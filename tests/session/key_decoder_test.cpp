/*
 * Feeds byte strings in and compares what comes out, for keys typed by a caller and for telnet
 * data. KeyDecoder and TelnetFilter both remember an unfinished sequence between Feed calls, so
 * the table tests build a fresh object per case through Decode and Filter, while the split-read
 * tests keep one object over several calls. Feed adds to the container it is given, so a test that
 * goes on with the same decoder clears its keys first. Expire plays the part of the timeout, so no
 * test here has to wait.
 */
#include "session/key_decoder.h"

#include <gtest/gtest.h>

namespace korvan::doorkit {
namespace {

using namespace std::string_literals;

// Carries the same character as kEscKey; the flag alone tells a cursor or function key from a
// typed ESC.
constexpr Key kSpecial{'\x1b', true};
constexpr Key kEscKey{'\x1b', false};
constexpr Key kEnter{'\r', false};
constexpr Key K(char c) { return Key{c, false}; }

// Without `expire`, a sequence still open at the end of `bytes` yields no key, since the decoder
// goes away with it.
std::deque<Key> Decode(std::string_view bytes, bool expire = false) {
  KeyDecoder decoder;
  std::deque<Key> keys;
  decoder.Feed(bytes, keys);
  if (expire) decoder.Expire(keys);
  return keys;
}

TEST(KeyDecoder, EscapeSequencesAreOneKeyThatIsNoLetter) {
  // A literal is split where a hex digit follows a hex escape: "\x1bA" in one piece would be read
  // as a single escape. The DoorWay case gives its length because a NUL would end a C string.
  struct Case {
    const char* what;
    std::string bytes;
    std::deque<Key> keys;
  } cases[] = {
      {"cursor up", "\x1b[A", {kSpecial}},
      {"cursor keys between letters",
       "a\x1b[Bb\x1b[Cc",
       {K('a'), kSpecial, K('b'), kSpecial, K('c')}},
      {"F5 with a parameter", "\x1b[15~q", {kSpecial, K('q')}},
      {"Ctrl+F5", "\x1b[15;5~q", {kSpecial, K('q')}},
      {"SS3 function key", "\x1bOPq", {kSpecial, K('q')}},
      {"SS3 cursor key", "\x1bOA", {kSpecial}},
      {"Linux console F1", "\x1b[[AQ", {kSpecial, K('Q')}},
      {"VT52 cursor key",
       "\x1b"
       "A"
       "1",
       {kSpecial, K('1')}},
      {"End and PgUp of a BBS terminal", "\x1b[K\x1b[V", {kSpecial, kSpecial}},
      {"DoorWay down arrow", std::string("\0P", 2) + "m", {kSpecial, K('m')}},
      {"ESC then Enter", "\x1b\r", {kEscKey, kEnter}},
      {"ESC ESC [ A", "\x1b\x1b[A", {kEscKey, kSpecial}},
      {"sequence cut by a control byte", "\x1b[12\r", {kSpecial, kEnter}},
  };
  // The byte that breaks a sequence is not lost: ESC [ 1 2 CR gives the special key and then
  // Enter.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decode(c.bytes), c.keys);
  }
}

// However many parameter bytes a sequence has, it is one key: none of its
// digits becomes a key (a caller's terminal could make thousands of screens
// of them).
TEST(KeyDecoder, ASequenceOfAnyLengthIsOneKey) {
  for (std::size_t length : {20u, 100u, 100000u}) {
    SCOPED_TRACE(length);
    std::string parameters;
    while (parameters.size() < length) parameters += "1;";
    // X ends the sequence, so q after it is an ordinary letter again.
    EXPECT_EQ(Decode("\x1b[" + parameters + "Xq"), (std::deque<Key>{kSpecial, K('q')}));
    EXPECT_EQ(Decode("\x1b[" + parameters, true), std::deque<Key>{kSpecial});
  }
}

TEST(KeyDecoder, LoneEscapeNeedsTheTimeout) {
  KeyDecoder decoder;
  std::deque<Key> keys;
  decoder.Feed("\x1b", keys);
  // A lone ESC may still be the start of a sequence, so no key comes out until the timeout
  // decides.
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(decoder.pending());
  decoder.Expire(keys);
  EXPECT_EQ(keys, std::deque<Key>{kEscKey});
  EXPECT_FALSE(decoder.pending());
  // An unfinished sequence ends as a special key, never as its letters.
  keys.clear();
  decoder.Feed("\x1b[1", keys);
  decoder.Expire(keys);
  // Expire must have closed ESC [ 1, or this s would be taken as its final byte and vanish.
  decoder.Feed("s", keys);
  EXPECT_EQ(keys, (std::deque<Key>{kSpecial, K('s')}));
  // A sequence split across reads is still one key.
  keys.clear();
  decoder.Feed("\x1b", keys);
  decoder.Feed("[", keys);
  decoder.Feed("D", keys);
  EXPECT_EQ(keys, std::deque<Key>{kSpecial});
}

// One LF or NUL right after a CR belongs to it; a second LF is a new Enter. The pairing works in
// that order only, so LF CR is two.
TEST(KeyDecoder, EnterInItsForms) {
  struct Case {
    const char* what;
    std::string bytes;
    std::deque<Key> keys;
  } cases[] = {
      {"CR", "\ry", {kEnter, K('y')}},
      {"CR LF", "\r\ny", {kEnter, K('y')}},
      {"CR NUL", std::string("\r\0y", 3), {kEnter, K('y')}},
      {"lone LF", "\ny", {kEnter, K('y')}},
      {"CR CR", "\r\r", {kEnter, kEnter}},
      {"CR LF LF", "\r\n\n", {kEnter, kEnter}},
      {"LF CR", "\n\r", {kEnter, kEnter}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decode(c.bytes), c.keys);
  }
  // The LF of a CR LF may come in a later read.
  KeyDecoder decoder;
  std::deque<Key> keys;
  decoder.Feed("\r", keys);
  // The timeout must not make the decoder forget the CR, or the late LF would count as a second
  // Enter.
  decoder.Expire(keys);
  decoder.Feed("\n", keys);
  EXPECT_EQ(keys, std::deque<Key>{kEnter});
}

TEST(KeyDecoder, HighBytesAndControlsAreKeys) {
  EXPECT_EQ(Decode("\x81\x08\x7f"), (std::deque<Key>{K('\x81'), K('\x08'), K('\x7f')}));
}

std::string Filter(std::string_view bytes) {
  TelnetFilter filter;
  std::string out;
  filter.Feed(bytes, out);
  return out;
}

TEST(TelnetFilter, DropsCommandsKeepsData) {
  // The s suffix keeps the NUL inside a literal, where a plain C string would stop. In the last
  // case the third byte, 255, is the option and starts no new command, so r survives.
  struct Case {
    const char* what;
    std::string bytes;
    std::string data;
  } cases[] = {
      {"plain", "abc", "abc"},
      {"IAC IAC is 255",
       "a\xff\xff"
       "b",
       "a\xff"
       "b"},
      {"WILL ECHO",
       "a\xff\xfb\x01"
       "b",
       "ab"},
      {"DO, DONT, WONT", "\xff\xfd\x03x\xff\xfe\x01y\xff\xfc\x18z", "xyz"},
      {"two-byte commands",
       "a\xff\xf1"
       "b\xff\xf9"
       "c",
       "abc"},
      {"terminal type subnegotiation",
       "q\xff\xfa\x18\x00"
       "ANSI\xff\xf0r"s,
       "qr"},
      {"IAC IAC inside SB", "q\xff\xfa\x1f\xff\xff\x00\xff\xf0r"s, "qr"},
      {"the option byte is 255", "q\xff\xfb\xffr", "qr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Filter(c.bytes), c.data);
  }
}

TEST(TelnetFilter, CommandsSplitAcrossReads) {
  TelnetFilter filter;
  std::string out;
  // The cuts fall at the awkward places: after an IAC, inside a subnegotiation, between its
  // closing IAC and SE, and between the two halves of a doubled 255.
  for (std::string part : {"a\xff"s, "\xfa\x18"s, "\x00xterm\xff"s,
                           "\xf0"
                           "b\xff"s,
                           "\xff"
                           "c"s}) {
    filter.Feed(part, out);
  }
  EXPECT_EQ(out,
            "ab\xff"
            "c");
}

TEST(AppendDoublingIac, Doubles255Only) {
  std::string out;
  AppendDoublingIac(std::string("a\xff\xfe\xff\xff", 5), out);
  // Three of the five bytes are 255 and each gains a twin, which makes 8; 254 stays single.
  EXPECT_EQ(out, std::string("a\xff\xff\xfe\xff\xff\xff\xff", 8));
}

}  // namespace
}  // namespace korvan::doorkit
