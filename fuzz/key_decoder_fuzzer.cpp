// The caller's keys: the input is the byte stream of a telnet line. The
// telnet filter and the key decoder give the same keys whether the bytes
// come all at once or one by one; a doubled output stream filters back to
// itself; no key ever comes from nothing.

#include <deque>

#include "fuzz_support.h"
#include "session/key_decoder.h"

namespace korvan::fuzz {
namespace {

using doorkit::Key;

std::deque<Key> Decode(std::string_view input, bool byteByByte) {
  doorkit::TelnetFilter filter;
  doorkit::KeyDecoder decoder;
  std::deque<Key> keys;
  std::string data;
  if (byteByByte) {
    for (char c : input) {
      std::string one;
      filter.Feed(std::string_view(&c, 1), one);
      for (char d : one) decoder.Feed(static_cast<unsigned char>(d), keys);
      data += one;
    }
  } else {
    filter.Feed(input, data);
    decoder.Feed(data, keys);
  }
  Require(data.size() <= input.size());
  Require(keys.size() <= data.size());
  decoder.Expire(keys);
  Require(!decoder.pending());
  return keys;
}

void Run(std::string_view input) {
  Require(Decode(input, false) == Decode(input, true));

  std::string doubled;
  doorkit::AppendDoublingIac(input, doubled);
  doorkit::TelnetFilter filter;
  std::string back;
  filter.Feed(doubled, back);
  Require(back == input);

  // A decoder that expires at each NUL-separated pause (the owner's timer).
  doorkit::KeyDecoder decoder;
  std::deque<Key> keys;
  for (std::string_view part : Split(input, std::string_view("\xff\xfe", 2))) {
    decoder.Feed(part, keys);
    decoder.Expire(keys);
    Require(!decoder.pending());
  }
  for (const Key& key : keys) Require(!key.special || key.ch == '\x1b');
}

}  // namespace
}  // namespace korvan::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korvan::fuzz::Run(korvan::fuzz::AsText(data, size));
  return 0;
}
