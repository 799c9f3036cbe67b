// The link's codecs: DOSBox's line mode, the probe's verdict, the hello
// frame, the door's DLE pairs and the host's answers.

#include "bridge/link_codec.h"

#include <gtest/gtest.h>

#include <string>

#include "support/byte_builder.h"
#include "support/hello_frame.h"

namespace korvan {
namespace {

using testing::HelloFields;
using testing::HelloFrame;
using testing::kProBoardDorInfo;

// Gives the 256 byte values once each, in rising order, so a round trip through an encoder meets
// 0x00, 0x10 and 0xFF among them.
std::string AllBytes() {
  std::string all;
  // The counter is an int because a char could not hold 256, and the loop would not end.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  return all;
}

// In line mode 0xFF opens a pair: a second 0xFF makes one data byte, while another value such as
// 0x00 or 0x03 is a line state and leaves nothing in the data. The case in four chunks reads FF FF
// as one data byte and FF 00 as a state, so a lone 0xFF says nothing until its partner comes.
TEST(LineMode, PairsOfFfAreDataOrLineStatesAlsoWhenSplit) {
  struct Case {
    std::vector<std::string> chunks;
    std::string data;
  } const cases[] = {
      {{"\xff\xff"}, "\xff"},
      {{"\xff\x03"}, ""},
      {{std::string("A\xff\x00"
                    "B\xff\x03"
                    "C",
                    7)},
       "ABC"},
      {{"\xff", "\xff", "\xff", std::string(1, '\0')}, "\xff"},
      {{"\xff\xff\xff\xff"}, "\xff\xff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.chunks));
    // One decoder serves the chunks of a case, since it must remember an 0xFF that ended the chunk
    // before. Decode appends to data, so the result gathers over the calls.
    LineModeDecoder decoder;
    std::string data;
    for (const std::string& chunk : c.chunks) decoder.Decode(chunk, data);
    EXPECT_EQ(data, c.data);
  }
}

TEST(LineMode, EveryByteComesBackAsItWasSent) {
  std::string line;
  EncodeForLink(LinkEncoding::kLineMode, AllBytes(), line);
  // 256 values plus one extra byte for the doubled 0xFF make 257.
  EXPECT_EQ(line.size(), 257u);  // only 0xFF doubled
  LineModeDecoder decoder;
  std::string data;
  decoder.Decode(line, data);
  EXPECT_EQ(data, AllBytes());
  std::string transparent;
  EncodeForLink(LinkEncoding::kTransparent, AllBytes(), transparent);
  EXPECT_EQ(transparent, AllBytes());
}

// The argument is what came before the hello. The door's probe is FF FF: it arrives unchanged on a
// transparent link, but as FF FF FF FF through line mode, where each 0xFF is doubled. Line states
// around the doubled probe do not hide it, and ordinary bytes before a plain probe do not turn the
// verdict to line mode.
TEST(LinkProbe, TellsTransparentFromLineMode) {
  struct Case {
    std::string before;
    LinkEncoding encoding;
  } const cases[] = {
      {"\xff\xff", LinkEncoding::kTransparent},
      // DOSBox as the client: its states at the connection, the door's MCR.
      {std::string("\xff\x00\xff\x00\xff\x00\xff\x03\xff\xff\xff\xff", 12),
       LinkEncoding::kLineMode},
      {"\xff\x03\xff\xff\xff\xff", LinkEncoding::kLineMode},
      {"\xff\xff\xff\xff\xff\x03", LinkEncoding::kLineMode},  // a state after the probe
      {"\xff\xff\xff\xff", LinkEncoding::kLineMode},
      {"noise\xff\xff", LinkEncoding::kTransparent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.before));
    EXPECT_EQ(EncodingOfProbe(c.before), c.encoding);
  }
}

TEST(HelloFrame, TheDocumentsExampleHasItsCrcAndNoCaller) {
  // docs/bridge-protocol.md: version 2.5, node 3, DIRECT, DORINFO1.DEF "COM1".
  const std::string frame =
      testing::ByteBuilder(21)
          .Raw(0, {0x4B, 0x56, 0x44, 0x52, 0x01, 0x02, 0x05, 0x03, 0x00, 0x01, 0x03,
                   0x06, 0x00, 0x43, 0x4F, 0x4D, 0x31, 0x0D, 0x0A, 0x54, 0x83})
          .str();
  HelloReader reader;
  std::string rest;
  EXPECT_EQ(reader.Feed(frame, rest), HelloReader::Progress::kFault);
  // Past the CRC, the version, the kind and the node: its drop file names
  // no caller.
  EXPECT_EQ(reader.fault(), HelloFault::kDropFile);
  // The node stays readable after a fault, so a refusal can still name it.
  EXPECT_EQ(reader.node(), 3);
}

TEST(HelloFrame, AGoodFrameGivesItsFieldsAndTheCallerOfItsDropFile) {
  const std::string frame =
      HelloFrame({.node = 513, .flags = link::kFlagDirect, .drop = std::string(kProBoardDorInfo)});
  // Whole, with what follows it left over; and byte by byte.
  HelloReader whole;
  std::string rest;
  // Feed takes no more than the frame and hands the bytes after it to rest, where the data phase
  // begins.
  ASSERT_EQ(whole.Feed(frame + "next", rest), HelloReader::Progress::kDone);
  EXPECT_EQ(rest, "next");
  HelloReader bytewise;
  HelloReader::Progress progress = HelloReader::Progress::kMore;
  for (std::size_t at = 0; at < frame.size(); ++at) {
    // Checked before each byte goes in, so the reader may report kDone with the last byte of the
    // frame and no sooner.
    ASSERT_EQ(progress, HelloReader::Progress::kMore) << at;
    progress = bytewise.Feed(frame.substr(at, 1), rest);
  }
  ASSERT_EQ(progress, HelloReader::Progress::kDone);
  // Both readers must agree, which shows that the fields do not depend on how the link cuts the
  // frame up.
  for (const HelloReader* reader : {&whole, &bytewise}) {
    const Hello& hello = reader->hello();
    EXPECT_EQ(hello.node, 513);
    EXPECT_TRUE(hello.direct);
    EXPECT_EQ(hello.doorMajor, 1);
    EXPECT_EQ(hello.doorMinor, 11);
    EXPECT_EQ(hello.dropKind, link::kDropDorInfo);
    EXPECT_EQ(hello.dropFile, kProBoardDorInfo);
    EXPECT_EQ(hello.caller.callerName, "JEFF REEDER");
    EXPECT_TRUE(hello.caller.avatarFlag);
  }
}

TEST(HelloFrame, BadFramesAreRefusedWithTheirFault) {
  const std::string dorInfo(kProBoardDorInfo);
  std::string badCrc = HelloFrame({.drop = dorInfo});
  // Flips the lowest bit of the last CRC byte and leaves the contents as they were, so the
  // checksum is the one thing wrong.
  badCrc.back() = static_cast<char>(badCrc.back() ^ 1);
  struct Case {
    const char* what;
    std::string frame;
    HelloFault fault;
  } const cases[] = {
      {"a wrong CRC", badCrc, HelloFault::kCrc},
      {"protocol version 2", HelloFrame({.version = 2, .drop = dorInfo}), HelloFault::kVersion},
      {"drop-file kind 4", HelloFrame({.kind = 4, .drop = dorInfo}), HelloFault::kKind},
      {"node 0", HelloFrame({.node = 0, .drop = dorInfo}), HelloFault::kNode},
      {"an EXITINFO.BBS of 100 bytes",
       HelloFrame({.kind = link::kDropExitInfo, .drop = std::string(100, 'x')}),
       HelloFault::kDropFile},
      {"a DOOR.SYS without a caller's name",
       HelloFrame({.kind = link::kDropDoorSys, .drop = "COM1:\r\n"}), HelloFault::kDropFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new reader for each case, because a reader that has met a fault keeps it.
    HelloReader reader;
    std::string rest;
    EXPECT_EQ(reader.Feed(c.frame, rest), HelloReader::Progress::kFault);
    EXPECT_EQ(reader.fault(), c.fault);
  }
}

// 4097 is one byte over the limit of 4096. The 13 bytes up to the length field are enough to
// decide, so a large length cannot make the reader collect a large drop file.
TEST(HelloFrame, ADropFileOverTheLimitIsRefusedAtTheHeader) {
  // The length field says 4097: nothing of the rest is waited for or kept.
  const std::string header =
      testing::ByteBuilder(13).Chars(0, "KVDR").U8(4, 1).U16(7, 1).U8(10, 3).U16(11, 4097).str();
  HelloReader reader;
  std::string rest;
  EXPECT_EQ(reader.Feed(header, rest), HelloReader::Progress::kFault);
  EXPECT_EQ(reader.fault(), HelloFault::kLength);
  // The fault is final: later bytes do not start a new frame in the same reader.
  EXPECT_EQ(reader.Feed(std::string(5000, 'x'), rest), HelloReader::Progress::kFault);

  // The first line with its CR LF is 7 bytes, and 7 + 4089 = 4096, the largest drop file that is
  // taken. It names no caller, so kDropFile rather than kLength shows that the size passed.
  const std::string largest =
      HelloFrame({.kind = link::kDropDoorSys, .drop = "COM1:\r\n" + std::string(4089, ' ')});
  HelloReader fits;
  EXPECT_NE(fits.Feed(largest, rest), HelloReader::Progress::kMore);
  EXPECT_EQ(fits.fault(), HelloFault::kDropFile);  // 4096 bytes are read whole
}

// DLE, 0x10, opens a pair in the door's stream: DLE DLE is one 0x10 typed by the caller, DLE K and
// unknown pairs vanish, and DLE H sets hangUp. 0xFF is plain data at this level, as line mode is
// undone before. A DLE at the end of the input gives no key while its second byte is still to
// come.
TEST(DoorStream, DlePairsAreTakenOutAndTheHangUpEndsIt) {
  struct Case {
    std::vector<std::string> chunks;
    std::string keys;
    bool hangUp;
  } const cases[] = {
      {{"ab\x10\x10"
        "c"},
       "ab\x10"
       "c",
       false},
      {{"a\x10", "Kb"}, "ab", false},   // a keep-alive split between chunks
      {{"\x10Zx"}, "x", false},         // a pair this host does not know
      {{"q\x10H", "more"}, "q", true},  // nothing after the hang-up counts
      {{"\xff\x10"}, "\xff", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.chunks));
    DoorStreamDecoder decoder;
    // Keys and the hang-up mark gather here over the chunks, so a chunk after the hang-up must
    // leave both as they are.
    FromDoor from;
    for (const std::string& chunk : c.chunks) decoder.Decode(chunk, from);
    EXPECT_EQ(from.keys, c.keys);
    EXPECT_EQ(from.hangUp, c.hangUp);
  }
}

TEST(HostAnswers, TheSessionsBytesAndTheRefusalAreFramed) {
  std::string out;
  EncodeSessionBytes(
      "a\x10"
      "b",
      out);
  EXPECT_EQ(out,
            "a\x10\x10"
            "b");
  EXPECT_EQ(AcceptAnswer(), "KVOK");
  // A refusal is KVNO, one byte with the length of the text, then the text: here 4 for "busy".
  EXPECT_EQ(RefuseAnswer("busy"), std::string("KVNO\x04"
                                              "busy"));
  const std::string longest = RefuseAnswer(std::string(100, 'x'));
  // A text of 100 bytes is cut to 79, and the length byte counts the cut text. With the old length
  // the door would wait for 21 bytes that do not come.
  EXPECT_EQ(longest.size(), 4u + 1u + 79u);
  EXPECT_EQ(longest[4], 79);
}

}  // namespace
}  // namespace korvan
