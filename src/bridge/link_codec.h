#pragma once
// The bytes of the link between KORVDOOR.COM and korvan LISTEN
// (docs/bridge-protocol.md): what the emulator adds on its TCP connection
// (DOSBox's line mode), the hello frame, and the DLE pairs of the data
// phase. Pure codecs: bytes in, bytes or values out, every length checked.
// The constants and the CRC-16 are those the DOS door compiles
// (dos/korvdoor/link_protocol.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/status.h"
#include "dropfile/drop_file.h"
#include "korvdoor/link_protocol.h"

namespace korvan {

// How the emulator carries the link's bytes: as they are (DOSBox with
// transparent:1), or in DOSBox's line mode, where 0xFF starts a pair: FF FF
// is a data byte 0xFF and FF x a modem-line state.
enum class LinkEncoding { kTransparent, kLineMode };

// Removes the line mode's encoding: data bytes out, line states passed over.
// A pair split between two chunks is joined.
class LineModeDecoder {
 public:
  // Appends the data bytes of `raw` to `data`.
  void Decode(std::string_view raw, std::string& data);

 private:
  bool afterFf_ = false;
};

// Appends `data` to `out` as the link carries it in `encoding` (each 0xFF
// doubled in line mode).
void EncodeForLink(LinkEncoding encoding, std::string_view data, std::string& out);

// The encoding that the raw bytes before a hello's magic show: exactly the
// probe FF FF is transparent; the probe doubled (FF FF FF FF, with line-state
// pairs before or after it) is line mode. `beforeMagic` holds the bytes since
// the previous session (or the connection's start), at most the last
// kProbeWindow of them.
LinkEncoding EncodingOfProbe(std::string_view beforeMagic);
inline constexpr std::size_t kProbeWindow = 64;

// A hello frame's fields.
struct Hello {
  std::uint8_t doorMajor = 0;
  std::uint8_t doorMinor = 0;
  std::uint16_t node = 0;
  bool direct = false;        // the host skips its update question
  std::uint8_t dropKind = 0;  // link::DropFileKind
  std::string dropFile;       // the drop file's bytes, as on the DOS side
  doorkit::DropInfo caller;   // what the drop file says, read by the kit's parser
};

// Why a hello frame is refused.
enum class HelloFault {
  kNone,
  kCrc,        // the CRC-16 does not match
  kVersion,    // a protocol version this host does not speak
  kKind,       // a drop-file kind that is none of the three
  kLength,     // a drop file longer than kMaxDropFileLength
  kNode,       // node 0
  kDropFile,   // the drop file cannot be read, or names no caller
  kIncomplete  // the frame did not come whole in time
};

// Reads one hello frame from its magic on, fed in pieces of decoded bytes
// (the line mode's encoding removed). It never holds more than the largest
// frame.
class HelloReader {
 public:
  enum class Progress { kMore, kDone, kFault };

  // Takes bytes of the frame; what is beyond the frame's end is left in
  // `rest` (the first bytes of the data phase, or of the next probe).
  Progress Feed(std::string_view bytes, std::string& rest);
  // Valid after kDone.
  const Hello& hello() const { return hello_; }
  // Valid after kFault.
  HelloFault fault() const { return fault_; }
  // The node the frame names, once its header has come (0 before).
  std::uint16_t node() const;

 private:
  Progress Finish();

  std::string frame_;       // the bytes from the magic on
  std::size_t length_ = 0;  // the whole frame's, once the header is known
  Hello hello_;
  HelloFault fault_ = HelloFault::kNone;
};

// The host's answers: KVOK, and KVNO with its text (cut to
// kMaxRefusalLength).
std::string AcceptAnswer();
std::string RefuseAnswer(std::string_view text);

// What the door sent in the data phase.
struct FromDoor {
  std::string keys;     // the caller's bytes, DLE pairs removed
  bool hangUp = false;  // DLE H: the caller's carrier dropped; nothing after it counts
};

// Removes the DLE pairs of the door's bytes: DLE DLE is a data byte 0x10,
// DLE H the hang-up, DLE K a keep-alive; a byte after DLE that is none of
// these is passed over. A pair split between two chunks is joined.
class DoorStreamDecoder {
 public:
  void Decode(std::string_view bytes, FromDoor& out);

 private:
  bool afterDle_ = false;
  bool hungUp_ = false;
};

// Appends the session's bytes for the door to `out`: each DLE doubled.
void EncodeSessionBytes(std::string_view bytes, std::string& out);
// The host's control pairs: the session ended, and the keep-alive.
inline constexpr std::string_view kEndPair{
    "\x10"
    "E",
    2};
inline constexpr std::string_view kKeepAlivePair{
    "\x10"
    "K",
    2};

// A drop-file kind of the hello: the name its file is written under on the
// host and the kit's format of it. Null for a kind that is none of the three.
struct DropFileKindInfo {
  std::uint8_t kind;
  std::string_view fileName;
  doorkit::DropFormat format;
};
const DropFileKindInfo* DropFileKindOf(std::uint8_t kind);

}  // namespace korvan
