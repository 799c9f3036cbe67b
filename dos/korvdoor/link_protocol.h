// The link between KORVDOOR.COM (the DOS door) and korvan LISTEN (the host):
// the frames' constants, the time-outs and the CRC-16 of the hello frame.
// docs/bridge-protocol.md describes the protocol; this header is what both
// sides compile, the DOS door freestanding and the host with its library, so
// it uses nothing but <stdint.h>.
#ifndef KORVAN_DOS_KORVDOOR_LINK_PROTOCOL_H
#define KORVAN_DOS_KORVDOOR_LINK_PROTOCOL_H

#include <stdint.h>

namespace korvan::link {

// The version of the protocol that the hello frame carries.
constexpr uint8_t kProtocolVersion = 1;

// The probe that comes before the hello frame: two data bytes 0xFF. DOSBox's
// nullmodem in line mode sends a data byte 0xFF doubled and puts 0xFF before
// each line-state byte, so the host sees FF FF FF FF there, and FF FF alone
// with transparent:1.
constexpr uint8_t kProbeByte = 0xFF;
constexpr int kProbeLength = 2;

// The magics, four bytes each: the door's hello, the host's yes and no.
constexpr char kHelloMagic[4] = {'K', 'V', 'D', 'R'};
constexpr char kAcceptMagic[4] = {'K', 'V', 'O', 'K'};
constexpr char kRefuseMagic[4] = {'K', 'V', 'N', 'O'};
constexpr int kMagicLength = 4;

// The hello frame: magic, u8 protocol version, u8 door version major, u8
// minor, u16 node, u8 flags, u8 drop-file kind, u16 drop-file length, the
// drop file's bytes, u16 CRC-16 of everything before it. Little-endian.
constexpr int kHelloHeaderLength = 13;  // up to and with the drop-file length
constexpr int kHelloCrcLength = 2;
constexpr uint16_t kMaxDropFileLength = 4096;

// The flags byte of the hello frame.
constexpr uint8_t kFlagDirect = 0x01;

// The drop file that the hello frame carries: the first of these that the
// door finds, in this order.
enum DropFileKind : uint8_t {
  kDropExitInfo = 1,  // EXITINFO.BBS, binary
  kDropDoorSys = 2,   // DOOR.SYS
  kDropDorInfo = 3,   // DORINFO1.DEF
};

// The refusal's text: at most this many bytes after its length byte.
constexpr uint8_t kMaxRefusalLength = 79;

// The data phase: DLE starts a control pair; DLE DLE is a data byte 0x10.
constexpr uint8_t kDle = 0x10;
constexpr uint8_t kControlEnd = 'E';        // host to door: the session ended
constexpr uint8_t kControlHangUp = 'H';     // door to host: the caller's carrier dropped
constexpr uint8_t kControlKeepAlive = 'K';  // either way: nothing else to send

// The time-outs, in milliseconds. The host answers the hello within
// kAnswerTimeoutMs; each side sends a keep-alive after kKeepAliveMs without
// sending, and takes the link as dropped after kSilenceTimeoutMs without
// receiving anything.
constexpr uint32_t kAnswerTimeoutMs = 5000;
constexpr uint32_t kKeepAliveMs = 1000;
constexpr uint32_t kSilenceTimeoutMs = 5000;

// CRC-16, polynomial 0x1021, initial value 0, no reflection, no final XOR
// (the XMODEM form): "123456789" gives 0x31C3. Feed bytes one after another,
// starting from 0.
constexpr uint16_t Crc16Update(uint16_t crc, uint8_t byte) {
  crc = static_cast<uint16_t>(crc ^ (byte << 8));
  for (int bit = 0; bit < 8; ++bit) {
    crc = (crc & 0x8000) != 0 ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                              : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

constexpr uint16_t Crc16(const uint8_t* bytes, uint32_t count, uint16_t crc = 0) {
  for (uint32_t i = 0; i < count; ++i) crc = Crc16Update(crc, bytes[i]);
  return crc;
}

}  // namespace korvan::link

#endif  // KORVAN_DOS_KORVDOOR_LINK_PROTOCOL_H
