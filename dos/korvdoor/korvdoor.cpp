// KORVDOOR.COM: the DOS door that ProBoard starts. It relays the caller's
// line to korvan LISTEN on the host over a second serial port, the link, as
// docs/bridge-protocol.md describes, and returns the errorlevel of the
// session's end. It only reads ProBoard's drop files.
#include "../common/dos.h"
#include "command_line.h"
#include "drop_files.h"
#include "line.h"
#include "link_protocol.h"
#include "ring.h"

namespace {

using namespace korvan::link;
using door::Line;
using door::Ring;

// The errorlevels.
enum Errorlevel : uint8_t {
  kSessionEnded = 0,
  kCallerHungUp = 1,
  kLinkDropped = 2,
  kNoAnswer = 3,
  kRefused = 4,
  kCannotStart = 5,
  kAccepted = 0xFF,  // not an errorlevel: the host took the session
};

constexpr uint32_t TicksFromMs(uint32_t ms) { return (ms * 182 + 5000) / 10000; }

constexpr uint32_t kAnswerTicks = TicksFromMs(kAnswerTimeoutMs);
constexpr uint32_t kKeepAliveTicks = TicksFromMs(kKeepAliveMs);
constexpr uint32_t kSilenceTicks = TicksFromMs(kSilenceTimeoutMs);
// How long the door waits for its last words to go out.
constexpr uint32_t kFlushTicks = TicksFromMs(3000);
// How long the rest of the host's screen may take to reach the caller after
// the session ended.
constexpr uint32_t kDrainTicks = TicksFromMs(30000);

constexpr char kNotAvailable[] =
    "The statistics are not available right now - returning to the BBS.\r\n";
constexpr char kLinkLost[] = "\r\nThe statistics were cut off - returning to the BBS.\r\n";

constexpr int kChunk = 128;

struct Door {
  door::Options options;
  door::DropFiles drop;
  Line caller;
  Line link;
  uint8_t hello[kProbeLength + kHelloHeaderLength + kMaxDropFileLength + kHelloCrcLength];
  uint8_t scratch[kMaxDropFileLength];
  Ring toCaller;
  Ring toLink;
};

// The door's one state, in the .COM's data: its buffers (some 8 KB) would
// crowd the stack of a 64 KB segment. Only DosMain names it; everything
// else is handed the Door by reference.
Door theDoor;

void PrintUsage() {
  dos::Print("KORVDOOR ");
  dos::PrintNumber(KORVAN_VERSION_MAJOR);
  dos::Print(".");
  dos::PrintNumber(KORVAN_VERSION_MINOR);
  dos::Print(
      " - takes a ProBoard caller to korvan LISTEN on the host\r\n"
      "Usage: KORVDOOR.COM /L:n [/LF] [/P:n] [/N:n] [/D:dir] [DIRECT]\r\n"
      "  /L:n    the link to the host is COMn (1-4), a 16550 UART run at 115200 8N1\r\n"
      "  /LF     the link goes through the FOSSIL on that port instead\r\n"
      "  /P:n    the caller's port is COMn (0 = local), not the drop file's\r\n"
      "  /N:n    the node number (default: DOOR.SYS line 4, else 1)\r\n"
      "  /D:dir  the folder of the drop files (default: the current folder)\r\n"
      "  DIRECT  the host skips its update question\r\n"
      "Errorlevels: 0 ended by the host, 1 the caller hung up, 2 the link dropped,\r\n"
      "3 no answer from the host, 4 the host refused, 5 cannot start.\r\n");
}

uint8_t CannotStart(const char* what, int port = -1) {
  dos::Print("KORVDOOR: ");
  dos::Print(what);
  if (port >= 0) {
    dos::Print(" COM");
    dos::PrintNumber(static_cast<uint32_t>(port));
  }
  dos::Print("\r\n");
  return kCannotStart;
}

void PutLittleEndian16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// Probe and hello frame in d.hello (the drop file's bytes are there already,
// behind the header); the number of bytes to send.
int BuildHello(Door& d) {
  uint8_t* frame = d.hello + kProbeLength;
  d.hello[0] = d.hello[1] = kProbeByte;
  for (int i = 0; i < kMagicLength; ++i) frame[i] = static_cast<uint8_t>(kHelloMagic[i]);
  frame[4] = kProtocolVersion;
  frame[5] = KORVAN_VERSION_MAJOR;
  frame[6] = KORVAN_VERSION_MINOR;
  const int node = d.options.node != -1 ? d.options.node : d.drop.node > 0 ? d.drop.node : 1;
  PutLittleEndian16(frame + 7, static_cast<uint16_t>(node));
  frame[9] = d.options.direct ? kFlagDirect : 0;
  frame[10] = d.drop.kind;
  PutLittleEndian16(frame + 11, d.drop.length);
  const int covered = kHelloHeaderLength + d.drop.length;
  PutLittleEndian16(frame + covered, Crc16(frame, static_cast<uint32_t>(covered)));
  return kProbeLength + covered + kHelloCrcLength;
}

void TellCaller(Door& d, const char* text, int length) {
  door::WriteAll(d.caller, reinterpret_cast<const uint8_t*>(text), length, kFlushTicks);
  const uint32_t start = dos::BiosTicks();
  while (!door::OutputDone(d.caller) && dos::TicksSince(start) < kFlushTicks) {
  }
}

template <int N>
void TellCaller(Door& d, const char (&text)[N]) {
  TellCaller(d, text, N - 1);
}

// Waits for KVOK (kAccepted) or KVNO (kRefused, its text shown to the caller)
// at most kAnswerTimeoutMs after the hello; bytes before a magic are passed over. Reads one
// byte at a time, so that nothing of the data phase is taken here.
Errorlevel AwaitAnswer(Door& d) {
  const uint32_t start = dos::BiosTicks();
  uint8_t window[kMagicLength] = {};
  while (dos::TicksSince(start) <= kAnswerTicks) {
    uint8_t byte;
    if (door::ReadLine(d.link, &byte, 1) == 0) continue;
    for (int i = 0; i + 1 < kMagicLength; ++i) window[i] = window[i + 1];
    window[kMagicLength - 1] = byte;
    bool accepted = true;
    bool refused = true;
    for (int i = 0; i < kMagicLength; ++i) {
      accepted = accepted && window[i] == static_cast<uint8_t>(kAcceptMagic[i]);
      refused = refused && window[i] == static_cast<uint8_t>(kRefuseMagic[i]);
    }
    if (accepted) return kAccepted;
    if (!refused) continue;

    // The refusal's length and text, then a line end of our own.
    char text[kMaxRefusalLength + 2];
    int length = -1;
    int got = 0;
    while (dos::TicksSince(start) <= kAnswerTicks && (length < 0 || got < length)) {
      if (door::ReadLine(d.link, &byte, 1) == 0) continue;
      if (length < 0) {
        length = byte <= kMaxRefusalLength ? byte : kMaxRefusalLength;
      } else {
        text[got++] = static_cast<char>(byte);
      }
    }
    text[got++] = '\r';
    text[got++] = '\n';
    TellCaller(d, text, got);
    return kRefused;
  }
  return kNoAnswer;
}

// Hands the oldest bytes of `ring` to `line`, as many as it takes now.
void Pump(Line& line, Ring& ring) {
  ring.Drop(static_cast<uint16_t>(door::WriteLine(line, ring.Front(), ring.FrontLength())));
}

// Pumps until `ring` is empty, at most `ticks`; stops early when the caller
// hangs up (there is no one to deliver to then).
void Drain(Door& d, Line& line, Ring& ring, uint32_t ticks) {
  const uint32_t start = dos::BiosTicks();
  while (!ring.Empty() && dos::TicksSince(start) < ticks && !door::CarrierLost(d.caller)) {
    Pump(line, ring);
  }
}

// The data phase, until the host ends the session, the caller hangs up or
// the link falls silent.
Errorlevel Relay(Door& d) {
  uint32_t lastReceived = dos::BiosTicks();
  uint32_t lastSent = lastReceived;
  bool afterDle = false;
  uint8_t chunk[kChunk];
  for (;;) {
    // Host to caller. A full queue stops the reading (the emulator holds the
    // link's bytes back meanwhile), and the silence is not counted then.
    const uint16_t room = d.toCaller.Free();
    if (room == 0) lastReceived = dos::BiosTicks();
    const int received = door::ReadLine(d.link, chunk, room < kChunk ? room : kChunk);
    if (received > 0) lastReceived = dos::BiosTicks();
    for (int i = 0; i < received; ++i) {
      const uint8_t byte = chunk[i];
      if (!afterDle) {
        if (byte == kDle) {
          afterDle = true;
        } else {
          d.toCaller.Put(byte);
        }
        continue;
      }
      afterDle = false;
      if (byte == kDle) {
        d.toCaller.Put(kDle);
      } else if (byte == kControlEnd) {
        // The rest of the host's last screen still goes to the caller.
        Drain(d, d.caller, d.toCaller, kDrainTicks);
        return kSessionEnded;
      }
      // DLE 'K' and pairs this door does not know: nothing to do.
    }
    Pump(d.caller, d.toCaller);

    // Caller to host: each byte may become two, and two bytes stay free for
    // a control pair.
    const uint16_t linkFree = d.toLink.Free();
    const uint16_t keys = linkFree > 2 ? static_cast<uint16_t>((linkFree - 2) / 2) : 0;
    const int typed = door::ReadLine(d.caller, chunk, keys < kChunk ? keys : kChunk);
    for (int i = 0; i < typed; ++i) {
      if (chunk[i] == kDle) d.toLink.Put(kDle);
      d.toLink.Put(chunk[i]);
    }
    if (door::CarrierLost(d.caller)) {
      // What the caller typed last still goes, then the hang-up.
      d.toLink.Put(kDle);
      d.toLink.Put(kControlHangUp);
      const uint32_t start = dos::BiosTicks();
      while (!d.toLink.Empty() && dos::TicksSince(start) < kFlushTicks) Pump(d.link, d.toLink);
      return kCallerHungUp;
    }
    if (d.toLink.Empty() && dos::TicksSince(lastSent) >= kKeepAliveTicks) {
      d.toLink.Put(kDle);
      d.toLink.Put(kControlKeepAlive);
    }
    const uint16_t before = d.toLink.Count();
    Pump(d.link, d.toLink);
    if (d.toLink.Count() != before) lastSent = dos::BiosTicks();

    if (dos::TicksSince(lastReceived) > kSilenceTicks) {
      TellCaller(d, kLinkLost);
      return kLinkDropped;
    }
  }
}

uint8_t RunDoor(Door& d, const char* tail, int length) {
  if (!door::ParseCommandLine(tail, length, d.options)) {
    PrintUsage();
    return kCannotStart;
  }
  uint8_t* dropBytes = d.hello + kProbeLength + kHelloHeaderLength;
  switch (door::ReadDropFiles(d.options.dir, dropBytes, d.scratch, d.drop)) {
    case door::DropResult::kRead:
      break;
    case door::DropResult::kNone:
      return CannotStart("no drop file (EXITINFO.BBS, DOOR.SYS or DORINFO1.DEF)");
    case door::DropResult::kTooLarge:
      return CannotStart("the drop file is over 4096 bytes");
    case door::DropResult::kUnreadable:
      return CannotStart("the drop file cannot be read");
  }
  const int callerPort = d.options.callerPort != -1 ? d.options.callerPort : d.drop.callerPort;
  if (callerPort == door::kUnknown) {
    return CannotStart("the drop files name no port for the caller; give /P:n");
  }
  if (callerPort == d.options.linkPort) {
    return CannotStart("the caller and the link are both on", callerPort);
  }
  if (!door::OpenCallerLine(d.caller, callerPort)) {
    return CannotStart("no FOSSIL and no UART for the caller on", callerPort);
  }
  if (!door::OpenLinkLine(d.link, d.options.linkPort, d.options.linkFossil)) {
    return CannotStart(
        d.options.linkFossil ? "no FOSSIL for the link on" : "no UART for the link on",
        d.options.linkPort);
  }

  Errorlevel result = kNoAnswer;
  if (door::WriteAll(d.link, d.hello, BuildHello(d), kAnswerTicks)) result = AwaitAnswer(d);
  if (result == kAccepted) result = Relay(d);
  if (result == kNoAnswer) TellCaller(d, kNotAvailable);
  door::CloseLine(d.link);
  door::Settle(d.caller);
  return result;
}

}  // namespace

extern "C" int DosMain(const char* tail, int length) { return RunDoor(theDoor, tail, length); }
