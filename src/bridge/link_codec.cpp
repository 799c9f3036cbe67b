/*
 * Turns the bytes of the door link into values and back, for both directions. Incoming bytes first
 * lose the emulator's 0xFF pairs if EncodingOfProbe found line mode, then go to HelloReader until
 * a frame is complete, and what is left over belongs to DoorStreamDecoder. Outgoing session bytes
 * have each DLE doubled and are then encoded for the link. The decoders and the reader keep state
 * between calls, so one object has to see the bytes of a stream in order.
 */
#include "bridge/link_codec.h"

#include <array>

#include "base/coding.h"

namespace korvan {
namespace {

// Held as char because the loops compare it with char: where char is signed, a byte 0xFF reads as
// -1 and would never equal the int 0xFF.
constexpr char kFf = '\xff';
constexpr char kDle = static_cast<char>(link::kDle);

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

constexpr std::array<DropFileKindInfo, 3> kDropFileKinds = {{
    {link::kDropExitInfo, "EXITINFO.BBS", doorkit::DropFormat::kExitInfo},
    {link::kDropDoorSys, "DOOR.SYS", doorkit::DropFormat::kDoorSys},
    {link::kDropDorInfo, "DORINFO1.DEF", doorkit::DropFormat::kDorInfo},
}};

}  // namespace

// The flag outlives the call, so an FF at the end of one chunk still pairs with the first byte of
// the next. FF 01 41 FF FF yields 41 FF.
void LineModeDecoder::Decode(std::string_view raw, std::string& data) {
  for (char byte : raw) {
    if (afterFf_) {
      afterFf_ = false;
      if (byte == kFf) data.push_back(kFf);  // anything else is a line state
    } else if (byte == kFf) {
      afterFf_ = true;
    } else {
      data.push_back(byte);
    }
  }
}

void EncodeForLink(LinkEncoding encoding, std::string_view data, std::string& out) {
  if (encoding == LinkEncoding::kTransparent) {
    out.append(data);
    return;
  }
  for (char byte : data) {
    out.push_back(byte);
    if (byte == kFf) out.push_back(kFf);
  }
}

LinkEncoding EncodingOfProbe(std::string_view beforeMagic) {
  // Line states may follow the probe: FF and a byte other than FF, which
  // only line mode sends.
  std::string_view rest = beforeMagic;
  bool lineStates = false;
  // Strips line states from the end backwards. FF FF FF FF FF 01 loses FF 01 and counts as line
  // mode; a bare FF FF ends in FF, so nothing is stripped and it stays transparent.
  while (rest.size() >= 2 && rest[rest.size() - 2] == kFf && rest.back() != kFf) {
    rest.remove_suffix(2);
    lineStates = true;
  }
  if (EndsWith(rest, "\xff\xff\xff\xff") || lineStates) return LinkEncoding::kLineMode;
  return LinkEncoding::kTransparent;
}

const DropFileKindInfo* DropFileKindOf(std::uint8_t kind) {
  for (const DropFileKindInfo& info : kDropFileKinds) {
    if (info.kind == kind) return &info;
  }
  return nullptr;
}

// A fault is final: later calls return kFault without reading anything. While length_ is 0 the
// header is still being collected.
HelloReader::Progress HelloReader::Feed(std::string_view bytes, std::string& rest) {
  rest.clear();
  if (fault_ != HelloFault::kNone) return Progress::kFault;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Tested before the byte is stored, so the first byte past the frame goes to `rest` and not
    // into the CRC.
    if (length_ != 0 && frame_.size() == length_) {
      rest.assign(bytes.substr(i));
      break;
    }
    frame_.push_back(bytes[i]);
    if (length_ == 0 && frame_.size() == static_cast<std::size_t>(link::kHelloHeaderLength)) {
      const Bytes header(reinterpret_cast<const std::uint8_t*>(frame_.data()), frame_.size());
      const std::uint16_t dropLength = DecodeU16(header, 11);
      // Checked before the CRC, since this length decides where the CRC lies and how much is
      // buffered.
      if (dropLength > link::kMaxDropFileLength) {
        fault_ = HelloFault::kLength;
        return Progress::kFault;
      }
      length_ = static_cast<std::size_t>(link::kHelloHeaderLength) + dropLength +
                static_cast<std::size_t>(link::kHelloCrcLength);
    }
  }
  if (length_ == 0 || frame_.size() < length_) return Progress::kMore;
  return Finish();
}

// Reads the raw header rather than hello_, so it answers even when the frame was refused or is
// incomplete; the CRC may not have vouched for the number yet.
std::uint16_t HelloReader::node() const {
  if (frame_.size() < static_cast<std::size_t>(link::kHelloHeaderLength)) return 0;
  return DecodeU16(Bytes(reinterpret_cast<const std::uint8_t*>(frame_.data()), frame_.size()), 7);
}

HelloReader::Progress HelloReader::Finish() {
  const Bytes frame(reinterpret_cast<const std::uint8_t*>(frame_.data()), frame_.size());
  const std::size_t covered = frame.size() - static_cast<std::size_t>(link::kHelloCrcLength);
  const DropFileKindInfo* kind = DropFileKindOf(DecodeU8(frame, 10));
  // The CRC comes first, so that a damaged byte is reported as kCrc and not as a wrong version,
  // kind or node.
  if (link::Crc16(frame.data(), static_cast<std::uint32_t>(covered)) != DecodeU16(frame, covered)) {
    fault_ = HelloFault::kCrc;
  } else if (DecodeU8(frame, 4) != link::kProtocolVersion) {
    fault_ = HelloFault::kVersion;
  } else if (kind == nullptr) {
    fault_ = HelloFault::kKind;
  } else if (DecodeU16(frame, 7) == 0) {
    fault_ = HelloFault::kNode;
  }
  // Past this return `kind` is not null, which the lines below rely on.
  if (fault_ != HelloFault::kNone) return Progress::kFault;

  hello_.doorMajor = DecodeU8(frame, 5);
  hello_.doorMinor = DecodeU8(frame, 6);
  hello_.node = DecodeU16(frame, 7);
  hello_.direct = (DecodeU8(frame, 9) & link::kFlagDirect) != 0;
  hello_.dropKind = kind->kind;
  hello_.dropFile = frame_.substr(static_cast<std::size_t>(link::kHelloHeaderLength),
                                  covered - static_cast<std::size_t>(link::kHelloHeaderLength));
  // The drop file is outside input like the rest: the kit's own parser reads
  // it, and a session needs a caller.
  Status parsed = doorkit::ParseDropFile(kind->format, hello_.dropFile, hello_.caller);
  if (!parsed.ok() || hello_.caller.callerName.empty()) {
    fault_ = HelloFault::kDropFile;
    return Progress::kFault;
  }
  return Progress::kDone;
}

std::string AcceptAnswer() {
  return std::string(link::kAcceptMagic, static_cast<std::size_t>(link::kMagicLength));
}

std::string RefuseAnswer(std::string_view text) {
  // The length travels in one byte, so kMaxRefusalLength must not exceed 255.
  text = text.substr(0, link::kMaxRefusalLength);
  std::string answer(link::kRefuseMagic, static_cast<std::size_t>(link::kMagicLength));
  answer.push_back(static_cast<char>(text.size()));
  answer.append(text);
  return answer;
}

// Once the hang-up is seen, later calls add nothing and do not set out.hangUp again; the caller
// has to remember it.
void DoorStreamDecoder::Decode(std::string_view bytes, FromDoor& out) {
  for (char byte : bytes) {
    if (hungUp_) break;
    if (!afterDle_) {
      if (byte == kDle) {
        afterDle_ = true;
      } else {
        out.keys.push_back(byte);
      }
      continue;
    }
    afterDle_ = false;
    if (byte == kDle) {
      out.keys.push_back(kDle);
    } else if (byte == static_cast<char>(link::kControlHangUp)) {
      hungUp_ = true;
      out.hangUp = true;
    }
    // DLE K, and pairs this host does not know: nothing to do.
  }
}

// For data only: a control pair such as kEndPair passed through here would have its DLE doubled
// and become data.
void EncodeSessionBytes(std::string_view bytes, std::string& out) {
  for (char byte : bytes) {
    out.push_back(byte);
    if (byte == kDle) out.push_back(kDle);
  }
}

}  // namespace korvan
