// The link's codecs on outside bytes: the input is a hello frame from its
// magic on (as an emulator would pass it, in two pieces), and the same
// bytes through DOSBox's line mode and the DLE pairs. A frame read whole
// holds what the protocol allows; every encoding comes back as it went.

#include "bridge/link_codec.h"
#include "fuzz_support.h"

namespace korvan::fuzz {
namespace {

void Run(std::string_view input) {
  HelloReader reader;
  std::string rest;
  const std::size_t cut =
      input.empty() ? 0 : static_cast<unsigned char>(input[0]) % (input.size() + 1);
  HelloReader::Progress progress = reader.Feed(input.substr(0, cut), rest);
  Require(rest.size() <= cut);
  std::string rest2;
  if (progress == HelloReader::Progress::kMore) progress = reader.Feed(input.substr(cut), rest2);
  if (progress == HelloReader::Progress::kDone) {
    const Hello& hello = reader.hello();
    Require(hello.node != 0);
    Require(hello.dropFile.size() <= link::kMaxDropFileLength);
    Require(DropFileKindOf(hello.dropKind) != nullptr);
    Require(!hello.caller.callerName.empty());
    Require(hello.caller.callerName.size() <= doorkit::kCallerNameLength);
    Require(rest.size() + rest2.size() <= input.size());
  }
  if (progress == HelloReader::Progress::kFault) Require(reader.fault() != HelloFault::kNone);

  std::string line, decoded;
  EncodeForLink(LinkEncoding::kLineMode, input, line);
  LineModeDecoder lineDecoder;
  lineDecoder.Decode(line, decoded);
  Require(decoded == input);
  std::string escaped;
  EncodeSessionBytes(input, escaped);
  DoorStreamDecoder doorDecoder;
  FromDoor from;
  doorDecoder.Decode(escaped, from);
  Require(from.keys == input && !from.hangUp);
  // Raw door bytes never give more keys than bytes.
  FromDoor raw;
  DoorStreamDecoder().Decode(input, raw);
  Require(raw.keys.size() <= input.size());
  (void)EncodingOfProbe(input);
}

}  // namespace
}  // namespace korvan::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korvan::fuzz::Run(korvan::fuzz::AsText(data, size));
  return 0;
}
