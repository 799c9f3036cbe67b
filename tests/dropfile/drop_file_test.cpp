/*
 * Tests the reading of BBS drop files into a DropInfo, in two layers. ParseDropFile is given a
 * format and bytes built in memory, which covers line numbers, byte offsets, damaged input,
 * clamped values and the local-line rule. ReadDropFile is given an environment, a directory and
 * real files, which covers the search order, the choice of format by file name and the fallbacks
 * from one file to another. The last test reads sample files from the source tree through that
 * same entry point. Fields that a file lacks must come out as defaults: 24 screen lines, no
 * minutes, counters of zero.
 */
#include "dropfile/drop_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "support/kit_test_support.h"

namespace korvan::doorkit {
namespace {

using testing::ByteBuilder;
using testing::FakeEnvironment;
using testing::TempDir;
using testing::WriteFile;

// Joins lines with `ending` after each (also after the last).
std::string TextFile(const std::vector<std::string>& lines, std::string_view ending = "\r\n") {
  // An empty element still yields its line ending, so the lines after it keep their numbers.
  std::string out;
  for (const auto& line : lines) out += line + std::string(ending);
  return out;
}

// A 52-line DOOR.SYS in which every line says its number, with some lines set.
std::vector<std::string> DoorSysLines() {
  std::vector<std::string> lines;
  for (int i = 1; i <= 52; ++i) lines.push_back("line " + std::to_string(i));
  // Takes the line number counted from 1, while the vector counts from 0.
  auto set = [&](int n, std::string value) {
    lines[static_cast<std::size_t>(n - 1)] = std::move(value);
  };
  set(1, "COM1:");
  set(10, "Joe McCaller");
  set(16, "1456");
  set(19, "126");
  set(20, "GR");
  set(21, "23");
  set(28, "17");
  set(29, "29");
  set(48, "4800");
  set(49, "4900");
  set(52, "520");
  return lines;
}

// What ParseDropFile makes of `bytes` in `format`; a failure fails the test.
DropInfo Parsed(DropFormat format, std::string_view bytes) {
  // The check below is an EXPECT because a failing ASSERT returns without a value, which a
  // function with a result does not allow. After a failure the caller still gets info as
  // ParseDropFile left it.
  DropInfo info;
  Status status = ParseDropFile(format, bytes, info);
  EXPECT_TRUE(status.ok()) << status.message();
  return info;
}

TEST(Door32Sys, ReadsTheElevenLines) {
  DropInfo info =
      Parsed(DropFormat::kDoor32, TextFile({"2", "7", "38400", "HarbourBBS 1.07", "42",
                                            "Joe McCaller", "Joey", "100", "45", "1", "3"}));
  EXPECT_EQ(info.format, DropFormat::kDoor32);
  EXPECT_EQ(info.commType, 2);
  EXPECT_EQ(info.commHandle, 7);
  EXPECT_EQ(info.callerName, "Joe McCaller");
  EXPECT_EQ(info.minutesLeft, 45);
  EXPECT_TRUE(info.ansiFlag);
  EXPECT_FALSE(info.avatarFlag);
  EXPECT_EQ(info.screenLength, 24);
  EXPECT_EQ(info.callerCounters.calls, 0);
}

TEST(Door32Sys, EmulationLine) {
  // The leading number decides, so "2 AVT" counts as 2. Here 2 means ANSI with AVATAR and 3 plain
  // ANSI, the reverse of DORINFOx.DEF, so the two formats cannot share one table. A 5 or a blank
  // line gives neither flag.
  struct Case {
    const char* line;
    bool ansi, avatar;
  } cases[] = {{"0", false, false}, {"1", true, false},  {"2", true, true},  {"3", true, false},
               {"4", true, false},  {"5", false, false}, {"", false, false}, {"2 AVT", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DropInfo info = Parsed(DropFormat::kDoor32,
                           TextFile({"0", "0", "0", "BBS", "1", "Joe", "Joe", "10", "30", c.line}));
    EXPECT_EQ(info.ansiFlag, c.ansi);
    EXPECT_EQ(info.avatarFlag, c.avatar);
  }
}

// A bad line affects its own field while the rest of the file is still read. Minutes are held
// between 0 and 1440: -5 gives 0, 32767 and a number with 23 digits give 1440, and a word such as
// "lots" leaves them unset. Lines may end in LF or CR LF, even within one file.
TEST(Door32Sys, DamagedFiles) {
  // Far longer than the 35 characters that are kept of a name.
  const std::string overlong(400, 'x');
  struct Case {
    const char* what;
    std::string bytes;
    std::string name;
    std::optional<int> minutes;
    bool ansi;
  } cases[] = {
      {"LF only, no final newline", "2\n-1\n0\nBBS\n1\nAnn Bee\nAnn\n10\n30\n1", "Ann Bee", 30,
       true},
      {"mixed endings", "2\r\n-1\n0\r\nBBS\n1\r\nAnn Bee\r\nAnn\n10\r\n30\n1\r\n", "Ann Bee", 30,
       true},
      {"stops after the name", "2\n-1\n0\nBBS\n1\nAnn Bee", "Ann Bee", std::nullopt, false},
      {"blank lines keep their numbers", "2\n\n\n\n\nAnn Bee\n\n\n30\n1\n", "Ann Bee", 30, true},
      {"blank name line", "2\n-1\n0\nBBS\n1\n\nAnn\n10\n30\n1\n", "", 30, true},
      {"overlong name", "2\n-1\n0\nBBS\n1\n" + overlong + "\nAnn\n10\n30\n1\n",
       std::string(35, 'x'), 30, true},
      {"blanks around the name", "2\n-1\n0\nBBS\n1\n  Ann Bee \t\nAnn\n10\n30\n1\n", "Ann Bee", 30,
       true},
      {"numbers with junk", "2\n-1\n0\nBBS\n1\nAnn\nAnn\n10\n 30 minutes\n1 (ANSI)\n", "Ann", 30,
       true},
      {"minutes in seconds", "2\n-1\n0\nBBS\n1\nAnn\nAnn\n10\n32767\n1\n", "Ann", 1440, true},
      {"negative minutes", "2\n-1\n0\nBBS\n1\nAnn\nAnn\n10\n-5\n1\n", "Ann", 0, true},
      {"minutes not a number", "2\n-1\n0\nBBS\n1\nAnn\nAnn\n10\nlots\n1\n", "Ann", std::nullopt,
       true},
      {"huge number", "2\n-1\n0\nBBS\n1\nAnn\nAnn\n10\n99999999999999999999999\n1\n", "Ann", 1440,
       true},
      {"empty file", "", "", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DropInfo info = Parsed(DropFormat::kDoor32, c.bytes);
    EXPECT_EQ(info.callerName, c.name);
    // Both sides are optionals, so unset minutes and 0 minutes are told apart.
    EXPECT_EQ(info.minutesLeft, c.minutes);
    EXPECT_EQ(info.ansiFlag, c.ansi);
  }
}

TEST(DoorSys, ReadsTheFieldsOfTheFiftyTwoLines) {
  DropInfo info = Parsed(DropFormat::kDoorSys, TextFile(DoorSysLines()));
  EXPECT_EQ(info.format, DropFormat::kDoorSys);
  EXPECT_EQ(info.callerName, "Joe McCaller");
  EXPECT_EQ(info.minutesLeft, 126);
  EXPECT_TRUE(info.ansiFlag);
  EXPECT_FALSE(info.avatarFlag);
  EXPECT_EQ(info.screenLength, 23);
  EXPECT_EQ(info.callerCounters.calls, 1456);
  EXPECT_EQ(info.callerCounters.uploads, 17);
  EXPECT_EQ(info.callerCounters.downloads, 29);
  EXPECT_EQ(info.callerCounters.uploadKB, 4800);
  EXPECT_EQ(info.callerCounters.downloadKB, 4900);
  EXPECT_EQ(info.callerCounters.messagesPosted, 520);
}

TEST(DoorSys, ShortAndDamagedFiles) {
  auto lines = DoorSysLines();
  std::vector<std::string> gap31(lines.begin(), lines.begin() + 31);
  DropInfo old = Parsed(DropFormat::kDoorSys, TextFile(gap31, "\n"));
  EXPECT_EQ(old.callerCounters.uploads, 17);
  EXPECT_EQ(old.callerCounters.uploadKB, 0);
  EXPECT_EQ(old.callerCounters.messagesPosted, 0);

  // Each row replaces one line; the other columns repeat the values of DoorSysLines and show that
  // nothing else moved. GR means ANSI in either case, NG and 7E do not. Screen lengths of 0 and
  // 1000 fall back to 24. Negative calls become 0, and too large a number stops at the top of the
  // field's type: 2147483647 for the calls, 65535 for the messages.
  struct Case {
    int line;
    const char* value;
    bool ansi;
    int screenLength;
    std::int32_t calls;
    std::uint16_t messages;
  } cases[] = {
      {20, "NG", false, 23, 1456, 520},     {20, "gr", true, 23, 1456, 520},
      {20, "7E", false, 23, 1456, 520},     {21, "0", true, 24, 1456, 520},
      {21, "1000", true, 24, 1456, 520},    {21, "", true, 24, 1456, 520},
      {16, "-3", true, 23, 0, 520},         {16, "99999999999", true, 23, 2147483647, 520},
      {52, "70000", true, 23, 1456, 65535}, {52, "12 msgs", true, 23, 1456, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + ": " + c.value);
    auto changed = DoorSysLines();
    changed[static_cast<std::size_t>(c.line - 1)] = c.value;
    DropInfo info = Parsed(DropFormat::kDoorSys, TextFile(changed));
    EXPECT_EQ(info.ansiFlag, c.ansi);
    EXPECT_EQ(info.screenLength, c.screenLength);
    EXPECT_EQ(info.callerCounters.calls, c.calls);
    EXPECT_EQ(info.callerCounters.messagesPosted, c.messages);
  }
}

// 1 ANSI, 2 RBBS's ANSI colour, 3 ProBoard's ANSI plus AVATAR.
TEST(DorInfoDef, ProBoardFileWithGraphicsValues) {
  struct Case {
    const char* graphics;
    bool ansi, avatar;
  } cases[] = {{"0", false, false}, {"1", true, false},   {"2", true, false}, {"3", true, true},
               {"4", false, false}, {"-1", false, false}, {"", false, false}, {"3x", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.graphics);
    DropInfo info = Parsed(DropFormat::kDorInfo,
                           TextFile({"TEST BBS", "Sysop", "Mc_Sysop", "COM0", "0 BAUD,N,8,1", "0",
                                     "JOE", "MCCALLER", "Ghent", c.graphics, "10", "57"}));
    EXPECT_EQ(info.format, DropFormat::kDorInfo);
    EXPECT_EQ(info.callerName, "JOE MCCALLER");
    EXPECT_EQ(info.ansiFlag, c.ansi);
    EXPECT_EQ(info.avatarFlag, c.avatar);
    EXPECT_EQ(info.minutesLeft, 57);
  }
}

TEST(DorInfoDef, AnUnderscoreInANameIsABlank) {
  DropInfo info =
      Parsed(DropFormat::kDorInfo, TextFile({"BBS", "JAN", "VAN_DER_BERG", "COM0", "0 BAUD,N,8,1",
                                             "0", "JAN", "VAN_DER_BERG", "X", "1", "255", "60"}));
  EXPECT_EQ(info.callerName, "JAN VAN DER BERG");
}

TEST(DorInfoDef, OneWordNameAndShortFile) {
  DropInfo oneWord =
      Parsed(DropFormat::kDorInfo, "BBS\nA\nB\nCOM1\n2400 BAUD,N,8,1\n0\nJOE\n\nGhent\n1\n10\n20");
  EXPECT_EQ(oneWord.callerName, "JOE");
  EXPECT_EQ(oneWord.minutesLeft, 20);
  DropInfo cut = Parsed(DropFormat::kDorInfo, "BBS\nA\nB\nCOM1\n2400 BAUD,N,8,1\n0\nJOE\nBLOGGS\n");
  EXPECT_EQ(cut.callerName, "JOE BLOGGS");
  EXPECT_FALSE(cut.ansiFlag);
  EXPECT_EQ(cut.minutesLeft, std::nullopt);
  // The limit of 35 characters applies to the joined name: 30 letters, the blank and 4 letters of
  // the last name.
  DropInfo longName = Parsed(DropFormat::kDorInfo, "x\nx\nx\nx\nx\n0\n" + std::string(30, 'A') +
                                                       "\n" + std::string(30, 'B') + "\n");
  EXPECT_EQ(longName.callerName, std::string(30, 'A') + " " + std::string(4, 'B'));
}

// EXITINFO.BBS as ProBoard writes it (2363 bytes, 32-bit counters).
std::string ExitInfo(std::string_view name, std::uint8_t attribute, std::uint8_t attribute2) {
  // Offsets count from 0. The values reveal a wrong width or byte order: 70000 does not fit 16
  // bits, and 4660 is 0x1234, which would read as 13330 with its bytes swapped. The screen length
  // at 723 and the time limit at 1293 are not set here.
  return ByteBuilder(2363)
      .Pascal(241, name)
      .U8(675, attribute)
      .U8(676, attribute2)
      .U16(689, 4660)
      .U32(697, 70000)
      .U32(701, 11)
      .U32(705, 22)
      .U32(709, 333)
      .U32(713, 444444)
      .str();
}

TEST(ExitInfoBbs, LaterFormWithThirtyTwoBitCounters) {
  DropInfo info;
  ASSERT_TRUE(
      ParseDropFile(DropFormat::kExitInfo, ExitInfo("Joe McCaller", 0x08, 0x02), info).ok());
  EXPECT_EQ(info.format, DropFormat::kExitInfo);
  EXPECT_EQ(info.callerName, "Joe McCaller");
  EXPECT_TRUE(info.ansiFlag);
  EXPECT_TRUE(info.avatarFlag);
  EXPECT_EQ(info.callerCounters.messagesPosted, 4660);
  EXPECT_EQ(info.callerCounters.calls, 70000);
  EXPECT_EQ(info.callerCounters.uploads, 11);
  EXPECT_EQ(info.callerCounters.downloads, 22);
  EXPECT_EQ(info.callerCounters.uploadKB, 333);
  EXPECT_EQ(info.callerCounters.downloadKB, 444444);
  // ExitInfo sets no time limit, and a limit of zero counts as not filled in, so the minutes are
  // unset and not 0.
  EXPECT_EQ(info.minutesLeft, std::nullopt);
}

TEST(ExitInfoBbs, FlagsAreSingleBits) {
  // 0xF7 has each bit but 0x08 and 0xFD each bit but 0x02, so the second row fails if a
  // neighbouring bit is tested. The rows with a single flag show that neither flag implies the
  // other.
  struct Case {
    std::uint8_t attribute, attribute2;
    bool ansi, avatar;
  } cases[] = {{0x00, 0x00, false, false},
               {0xF7, 0xFD, false, false},
               {0x08, 0x00, true, false},
               {0x00, 0x02, false, true},
               {0xFF, 0xFF, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.attribute) + "/" + std::to_string(c.attribute2));
    DropInfo info;
    ASSERT_TRUE(
        ParseDropFile(DropFormat::kExitInfo, ExitInfo("Ann", c.attribute, c.attribute2), info)
            .ok());
    EXPECT_EQ(info.ansiFlag, c.ansi);
    EXPECT_EQ(info.avatarFlag, c.avatar);
  }
}

// The size selects the layout: at 1493 bytes the flags lie at 360 and 392, and the counters are 16
// bits wide from offset 369 on. A signed read would turn 40000 and 65535 into negative numbers.
TEST(ExitInfoBbs, OlderFormWithSixteenBitCounters) {
  std::string bytes = ByteBuilder(1493)
                          .Pascal(241, "Ann Bee")
                          .U8(360, 0x08)
                          .U8(392, 0x02)
                          .U16(369, 123)
                          .U16(373, 10)  // security level, not read
                          .U16(375, 40000)
                          .U16(377, 5)
                          .U16(379, 6)
                          .U16(381, 700)
                          .U16(383, 65535)
                          .str();
  DropInfo info;
  ASSERT_TRUE(ParseDropFile(DropFormat::kExitInfo, bytes, info).ok());
  EXPECT_EQ(info.callerName, "Ann Bee");
  EXPECT_TRUE(info.ansiFlag);
  EXPECT_TRUE(info.avatarFlag);
  EXPECT_EQ(info.callerCounters.messagesPosted, 123);
  EXPECT_EQ(info.callerCounters.calls, 40000);  // past 32767: read unsigned
  EXPECT_EQ(info.callerCounters.uploads, 5);
  EXPECT_EQ(info.callerCounters.downloads, 6);
  EXPECT_EQ(info.callerCounters.uploadKB, 700);
  EXPECT_EQ(info.callerCounters.downloadKB, 65535);
}

// The minutes left and the screen length come from the file: the time limit
// after the user record, the screen length of the record.
TEST(ExitInfoBbs, MinutesLeftAndScreenLengthOfBothForms) {
  // screenAt and minutesAt are byte offsets, which differ between the two sizes. Screen lengths of
  // 0, 4 and 256 are not accepted and become 24. Zero minutes mean unset in this format, whereas a
  // DOOR32.SYS with -5 minutes gives 0.
  struct Case {
    std::size_t size, screenAt, minutesAt;
    std::uint16_t screen, minutes;
    int screenLength;
    std::optional<int> minutesLeft;
  } cases[] = {
      {2363, 723, 1293, 30, 45, 30, 45},
      {1493, 389, 435, 50, 120, 50, 120},
      {2363, 723, 1293, 0, 0, 24, std::nullopt},  // not filled in
      {2363, 723, 1293, 4, 32767, 24, kMaxMinutesLeft},
      {1493, 389, 435, 256, 1, 24, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + ": " + std::to_string(c.minutes));
    std::string bytes = ByteBuilder(c.size)
                            .Pascal(241, "Ann Bee")
                            .U16(c.screenAt, c.screen)
                            .U16(c.minutesAt, c.minutes)
                            .str();
    DropInfo info = Parsed(DropFormat::kExitInfo, bytes);
    EXPECT_EQ(info.screenLength, c.screenLength);
    EXPECT_EQ(info.minutesLeft, c.minutesLeft);
  }
}

TEST(ExitInfoBbs, DamagedRecords) {
  DropInfo info;
  // One byte less than the older form is refused, and so is an empty file.
  EXPECT_FALSE(ParseDropFile(DropFormat::kExitInfo, std::string(1492, '\0'), info).ok());
  EXPECT_FALSE(ParseDropFile(DropFormat::kExitInfo, "", info).ok());

  // A length byte beyond the field's 35 characters; negative counters.
  std::string bytes =
      ByteBuilder(2363).Pascal(241, std::string(35, 'N')).U8(241, 200).U32(697, 0xFFFFFFFF).str();
  // The second write at offset 241 replaces the length byte of the name by 200, and the name must
  // still stop at 35 characters. 0xFFFFFFFF is -1 as a signed count and comes out as 0.
  ASSERT_TRUE(ParseDropFile(DropFormat::kExitInfo, bytes, info).ok());
  EXPECT_EQ(info.callerName, std::string(35, 'N'));
  EXPECT_EQ(info.callerCounters.calls, 0);

  // Longer than the later form (a writer's padding): read as the later form.
  std::string padded = ExitInfo("Joe", 0x08, 0) + std::string(100, 'x');
  // The padded record holds 2463 bytes, so the size of the later form is a minimum and not an
  // exact match; its offsets still hold.
  ASSERT_TRUE(ParseDropFile(DropFormat::kExitInfo, padded, info).ok());
  EXPECT_EQ(info.callerCounters.calls, 70000);
}

// GoogleTest builds a new fixture for each test, so each one starts with a directory of its own.
// info is shared by the reads within one test, so its fields must be checked before the next Read.
class ReadDropFileTest : public ::testing::Test {
 protected:
  // Without an argument KORVAN_DROPFILE is unset, and the directory of the fixture is searched.
  Status Read(std::map<std::string, std::string> env = {}) {
    return ReadDropFile(FakeEnvironment(std::move(env)), dir.path(), info);
  }
  TempDir dir;
  DropInfo info;
};

TEST_F(ReadDropFileTest, TakesTheFirstOfTheFourNamesInAnyCase) {
  // The files are added from the lowest rank to the highest, and each new one must win over those
  // already there: DOOR32.SYS comes first, then EXITINFO.BBS, DOOR.SYS and DORINFO1.DEF. Writing
  // them in the opposite order would show nothing after the first read.
  WriteFile(dir / "dorinfo1.def", "BBS\nA\nB\nCOM0\n0\n0\nDOR\nINFO\nx\n1\n10\n20\n");
  ASSERT_TRUE(Read().ok());
  EXPECT_EQ(info.format, DropFormat::kDorInfo);
  WriteFile(dir / "Door.Sys", TextFile(DoorSysLines()));
  ASSERT_TRUE(Read().ok());
  EXPECT_EQ(info.format, DropFormat::kDoorSys);
  // The path keeps the spelling of the name on disk, not the upper-case one.
  EXPECT_EQ(info.path, dir / "Door.Sys");
  WriteFile(dir / "exitinfo.bbs", ExitInfo("Exit Info", 0x08, 0));
  ASSERT_TRUE(Read().ok());
  EXPECT_EQ(info.format, DropFormat::kExitInfo);
  WriteFile(dir / "door32.sys", "0\n0\n0\nBBS\n1\nDoor Thirtytwo\n");
  ASSERT_TRUE(Read().ok());
  EXPECT_EQ(info.format, DropFormat::kDoor32);
  EXPECT_EQ(info.callerName, "Door Thirtytwo");
}

// The name that KORVAN_DROPFILE gives says the format, in any case.
TEST_F(ReadDropFileTest, TheNamedFilesNameSaysTheFormat) {
  // A row without a format is a name that must be refused. DORINFO needs a letter or digit before
  // .DEF, a blank does not do, and nothing may follow the extension. In "door.sys/x" the last part
  // of the path counts, not the directory.
  struct Case {
    const char* name;
    std::optional<DropFormat> format;
  } cases[] = {
      {"DOOR32.SYS", DropFormat::kDoor32},
      {"door32.sys", DropFormat::kDoor32},
      {"node1/Door.Sys", DropFormat::kDoorSys},
      {"EXITINFO.BBS", DropFormat::kExitInfo},
      {"dorinfo1.def", DropFormat::kDorInfo},
      {"DORINFO10.DEF", DropFormat::kDorInfo},
      {"DORINFOa.DEF", DropFormat::kDorInfo},
      {"DORINFO.DEF", std::nullopt},
      {"DORINFO1.DEFX", std::nullopt},
      {"DORINFO 1.DEF", std::nullopt},
      {"CHAIN.TXT", std::nullopt},
      {"door.sys/x", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir own;
    // The zero bytes are long enough to pass as an EXITINFO.BBS, and the text formats accept them
    // too, so the contents are the same for each row and the name alone decides.
    std::string path = own.Write(c.name, std::string(kExitInfoSize, '\0'));
    Status status = ReadDropFile(FakeEnvironment({{"KORVAN_DROPFILE", path}}), "", info);
    if (c.format) {
      ASSERT_TRUE(status.ok()) << status.message();
      EXPECT_EQ(info.format, *c.format);
    } else {
      EXPECT_TRUE(status.IsNotFound());
      EXPECT_NE(status.message().find("is not DOOR32.SYS"), std::string::npos) << status.message();
    }
  }
}

std::string DorInfo(std::string_view first, int minutes) {
  return "BBS\nA\nB\nCOM1\n0\n0\n" + std::string(first) + "\nCALLER\nx\n1\n10\n" +
         std::to_string(minutes) + "\n";
}

// Takes seconds since 1970 and converts them to the clock of the file system, whose epoch may
// differ. Times set this way make the newest file independent of the order and speed in which a
// test writes its files.
void SetModificationTime(const std::string& path, std::int64_t seconds) {
  auto time =
      std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(seconds)));
  std::filesystem::last_write_time(path, time);
}

// DORINFO1.DEF first, however old; else the newest of the other
// DORINFOx.DEF files, as BBS packages name them per node.
TEST_F(ReadDropFileTest, DorInfoOneFirstThenTheNewestOther) {
  WriteFile(dir / "DORINFO2.DEF", DorInfo("TWO", 2));
  WriteFile(dir / "dorinfoa.def", DorInfo("TEN", 10));
  WriteFile(dir / "DORINFO12.DEF", DorInfo("TWELVE", 12));
  // This file keeps its time of writing and so is newer than the three dated below, but with no
  // character after DORINFO it must not be taken. Among the others dorinfoa.def has the latest
  // time, 1500000000.
  WriteFile(dir / "DORINFO.DEF", DorInfo("NONE", 99));
  SetModificationTime(dir / "DORINFO2.DEF", 1000000000);
  SetModificationTime(dir / "dorinfoa.def", 1500000000);
  SetModificationTime(dir / "DORINFO12.DEF", 1200000000);
  ASSERT_TRUE(Read().ok());
  EXPECT_EQ(info.callerName, "TEN CALLER");
  EXPECT_EQ(info.path, dir / "dorinfoa.def");

  // Now the oldest file of them all, yet it wins by its name.
  WriteFile(dir / "Dorinfo1.Def", DorInfo("ONE", 1));
  SetModificationTime(dir / "Dorinfo1.Def", 900000000);
  ASSERT_TRUE(Read().ok());
  EXPECT_EQ(info.callerName, "ONE CALLER");
}

// The 903-byte EXITINFO.BBS that some packages write beside a DORINFOx.DEF
// is passed over, whether searched for or named; alone it is the failure.
TEST_F(ReadDropFileTest, AnExitInfoTooShortForEitherFormGivesWayToTheNextFile) {
  WriteFile(dir / "EXITINFO.BBS", ByteBuilder(903).Pascal(241, "Ann Bee").str());
  // On its own the short file makes the read fail, and the message gives its name and size.
  Status alone = Read();
  EXPECT_FALSE(alone.ok());
  EXPECT_NE(alone.message().find("EXITINFO.BBS holds 903 bytes"), std::string::npos)
      << alone.message();
  EXPECT_FALSE(Read({{"KORVAN_DROPFILE", dir / "EXITINFO.BBS"}}).ok());

  WriteFile(dir / "DORINFO2.DEF", DorInfo("ANN", 33));
  // The empty name leads to a search of the directory, the second one names the short file itself;
  // both must end at the DORINFO2.DEF beside it.
  for (const std::string& named : {std::string(), dir / "EXITINFO.BBS"}) {
    SCOPED_TRACE(named);
    ASSERT_TRUE(Read({{"KORVAN_DROPFILE", named}}).ok());
    EXPECT_EQ(info.format, DropFormat::kDorInfo);
    EXPECT_EQ(info.callerName, "ANN CALLER");
    EXPECT_EQ(info.minutesLeft, 33);
  }
}

TEST_F(ReadDropFileTest, KorvanDropFileNamesTheFile) {
  // This file would win a search of the directory, so getting NODE SEVEN below proves that the
  // variable goes first.
  WriteFile(dir / "DOOR32.SYS", "0\n0\n0\nBBS\n1\nNot Me\n");
  testing::MakeDir(dir / "NODE7");
  WriteFile(dir / "NODE7/DORINFO7.DEF", "BBS\nA\nB\nCOM0\n0\n0\nNODE\nSEVEN\nx\n3\n10\n20\n");
  // The directories of the named path match case-insensitively, too.
  ASSERT_TRUE(Read({{"KORVAN_DROPFILE", dir / "node7/dorinfo7.def"}}).ok());
  EXPECT_EQ(info.callerName, "NODE SEVEN");
  EXPECT_TRUE(info.avatarFlag);
  // Empty counts as unset.
  ASSERT_TRUE(Read({{"KORVAN_DROPFILE", ""}}).ok());
  EXPECT_EQ(info.callerName, "Not Me");
}

TEST_F(ReadDropFileTest, FailuresAreOneLineSayingWhatWasLookedFor) {
  // When nothing is found, the message must list the directory, the names looked for and the
  // variable that can name a file elsewhere.
  Status none = Read();
  EXPECT_TRUE(none.IsNotFound());
  for (const char* name :
       {"DOOR32.SYS", "EXITINFO.BBS", "DOOR.SYS", "DORINFO1.DEF", "KORVAN_DROPFILE"}) {
    EXPECT_NE(none.message().find(name), std::string::npos) << name;
  }
  EXPECT_NE(none.message().find(dir.path()), std::string::npos);

  Status missing = Read({{"KORVAN_DROPFILE", dir / "DOOR.SYS"}});
  EXPECT_FALSE(missing.ok());
  EXPECT_NE(missing.message().find(dir / "DOOR.SYS"), std::string::npos);

  WriteFile(dir / "CHAIN.TXT", "1\n");
  // This file exists; it is refused for its name, which matches none of the formats.
  Status unknown = Read({{"KORVAN_DROPFILE", dir / "CHAIN.TXT"}});
  EXPECT_FALSE(unknown.ok());
  EXPECT_NE(unknown.message().find("CHAIN.TXT"), std::string::npos);

  WriteFile(dir / "EXITINFO.BBS", std::string(100, '\0'));
  // The search passes by CHAIN.TXT, which is not a name it looks for, and complains about the
  // EXITINFO.BBS of 100 bytes.
  Status shortExit = Read();
  EXPECT_FALSE(shortExit.ok());
  EXPECT_NE(shortExit.message().find("EXITINFO.BBS"), std::string::npos);

  for (const Status* s : {&none, &missing, &unknown, &shortExit}) {
    EXPECT_EQ(s->message().find('\n'), std::string::npos) << s->message();
  }
}

// EXITINFO.BBS gives its own minutes; only without them the newest
// DORINFOn.DEF beside it gives them.
TEST_F(ReadDropFileTest, ExitInfoTakesTheMinutesFromTheNewestDorInfoBesideIt) {
  WriteFile(dir / "EXITINFO.BBS", ExitInfo("Joe McCaller", 0x08, 0));
  // The record has no time limit and no DORINFO file is there yet, so the read succeeds with the
  // minutes unset.
  ASSERT_TRUE(Read().ok());
  EXPECT_EQ(info.minutesLeft, std::nullopt);
  EXPECT_EQ(info.callerName, "Joe McCaller");

  WriteFile(dir / "DORINFO3.DEF", "BBS\nA\nB\nCOM1\n0\n0\nJOE\nMCCALLER\nx\n1\n10\n33\n");
  WriteFile(dir / "dorinfo1.def", "BBS\nA\nB\nCOM1\n0\n0\nJOE\nMCCALLER\nx\n1\n10\n11\n");
  // DORINFO3.DEF is the newer one, so its 33 minutes are taken and not the 11 of dorinfo1.def.
  // Number 1 has no precedence here, unlike in the search for the drop file itself.
  SetModificationTime(dir / "DORINFO3.DEF", 2000000000);
  SetModificationTime(dir / "dorinfo1.def", 1000000000);
  ASSERT_TRUE(Read().ok());
  EXPECT_EQ(info.minutesLeft, 33);
  // Name, flags and counters stay those of EXITINFO.BBS.
  EXPECT_EQ(info.callerName, "Joe McCaller");
  EXPECT_EQ(info.callerCounters.calls, 70000);

  std::string ownMinutes = ExitInfo("Joe McCaller", 0x08, 0);
  // This sets the low byte; the high byte at 1294 stays 0, so the limit reads as 44. The DORINFO
  // files still offer 33 and 11, and the record's own minutes must win over them.
  ownMinutes[1293] = 44;  // the time limit, 16 bits
  WriteFile(dir / "EXITINFO.BBS", ownMinutes);
  ASSERT_TRUE(Read().ok());
  EXPECT_EQ(info.minutesLeft, 44);
}

}  // namespace
}  // namespace korvan::doorkit

namespace korvan::doorkit {
namespace {

// Only a drop file that says the caller sits at the BBS's own console makes a
// local line (on which output may be translated for a UTF-8 terminal): BBS
// packages that run doors on standard I/O for remote callers write
// comm type 0 or 2 with handle -1.
TEST(DropFileLocalLine, OnlyTheConsoleIsLocal) {
  struct Case {
    DropFormat format;
    std::string text;
    bool local;
  };
  auto door32 = [](std::string type, std::string handle) {
    return type + "\r\n" + handle +
           "\r\n0\r\nBBS\r\n1\r\nJo Caller\r\njo\r\n10\r\n60\r\n1\r\n1\r\n";
  };
  auto dorinfo = [](std::string port) {
    return "BBS\r\nSam\r\nSysop\r\n" + port +
           "\r\n0 BAUD,N,8,1\r\n0\r\nJO\r\nCALLER\r\nX\r\n1\r\n10\r\n60\r\n";
  };
  const Case cases[] = {
      {DropFormat::kDoor32, door32("0", "0"), true},
      {DropFormat::kDoor32, door32("0", "-1"), false},
      {DropFormat::kDoor32, door32("2", "-1"), false},
      {DropFormat::kDoor32, door32("0", "5"), false},
      {DropFormat::kDorInfo, dorinfo("COM0"), true},
      {DropFormat::kDorInfo, dorinfo("COM1"), false},
      {DropFormat::kDoorSys, "COM0:\r\n", true},
      {DropFormat::kDoorSys, "COM2:\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 12));
    DropInfo info;
    ASSERT_TRUE(ParseDropFile(c.format, c.text, info).ok());
    EXPECT_EQ(info.localLine, c.local);
  }
  // A record of zeros has zero in its first two bytes, which stands for the console.
  std::string exitInfo(kExitInfoSize, '\0');
  DropInfo info;
  ASSERT_TRUE(ParseDropFile(DropFormat::kExitInfo, exitInfo, info).ok());
  EXPECT_TRUE(info.localLine);
  // Nothing but the first two bytes changes, so they alone turn the same record into a remote
  // line.
  exitInfo[0] = '\x60';  // 9600
  exitInfo[1] = '\x25';
  ASSERT_TRUE(ParseDropFile(DropFormat::kExitInfo, exitInfo, info).ok());
  EXPECT_FALSE(info.localLine);
}

}  // namespace
}  // namespace korvan::doorkit

namespace korvan::doorkit {
namespace {

// The drop files of tests/data/dropfiles, as each BBS package writes them
// (the README there names package, version and writer), read as a session
// reads them: named by KORVAN_DROPFILE, or found in their directory.
TEST(PackageDropFiles, EveryPackagesFilesReadRight) {
  // The format is that of the file finally read, which need not be the one named: the short
  // EXITINFO.BBS gives kDorInfo. The calls are 0 for the formats without counters, and the screen
  // length is 24 for those that do not carry one.
  struct Case {
    const char* file;  // under tests/data/dropfiles; a directory is searched
    DropFormat format;
    const char* name;
    bool ansi, avatar;
    std::optional<int> minutes;
    int screenLength;
    bool local;
    std::int32_t calls;
  };
  const Case cases[] = {
      {"synchronet-3.22/socket/DOOR32.SYS", DropFormat::kDoor32, "Jeff Reeder", true, false, 45, 24,
       false, 0},
      {"synchronet-3.22/stdio/DOOR32.SYS", DropFormat::kDoor32, "Jeff Reeder", true, false, 45, 24,
       false, 0},
      {"synchronet-3.22/door-sys-52/DOOR.SYS", DropFormat::kDoorSys, "Jeff Reeder", true, false, 45,
       30, false, 77},
      {"synchronet-3.22/door-sys-31/DOOR.SYS", DropFormat::kDoorSys, "Jeff Reeder", true, false, 45,
       30, false, 77},
      // The 903-byte EXITINFO.BBS beside it is passed over.
      {"synchronet-3.22/rbbs-qbbs-ra", DropFormat::kDorInfo, "JEFF REEDER", true, false, 45, 24,
       false, 0},
      {"synchronet-3.22/rbbs-qbbs-ra/EXITINFO.BBS", DropFormat::kDorInfo, "JEFF REEDER", true,
       false, 45, 24, false, 0},
      {"enigma-1/DOOR32.SYS", DropFormat::kDoor32, "Jeff Reeder", true, false, 546, 24, false, 0},
      {"enigma-1/DOOR.SYS", DropFormat::kDoorSys, "Jeff Reeder", true, false, 256, 30, false, 77},
      {"enigma-1/DORINFO3.DEF", DropFormat::kDorInfo, "Jeff Jeff", true, false, 546, 24, false, 0},
      {"wwiv-5.9/door32.sys", DropFormat::kDoor32, "Jeff Reeder", true, false, 45, 24, false, 0},
      {"wwiv-5.9/door.sys", DropFormat::kDoorSys, "Jeff Reeder", true, false, 45, 30, false, 77},
      {"wwiv-5.9/dorinfo1.def", DropFormat::kDorInfo, "Jeff Reeder", true, false, 45, 24, false, 0},
      {"mystic-1.12/socket/DOOR32.SYS", DropFormat::kDoor32, "Jeff Reeder", true, false, 45, 24,
       false, 0},
      {"mystic-1.12/local-linux/DOOR32.SYS", DropFormat::kDoor32, "Joe Sysop", true, false, 45, 24,
       true, 0},
      {"magicka-0.12/DOOR32.SYS", DropFormat::kDoor32, "Jeff Reeder", true, false, 45, 24, false,
       0},
      {"proboard-2.16/DORINFO1.DEF", DropFormat::kDorInfo, "JEFF REEDER", true, true, 45, 24, false,
       0},
      {"proboard-2.16/DOOR.SYS", DropFormat::kDoorSys, "Jeff Reeder", true, false, 45, 30, false,
       77},
      {"proboard-2.16/ra2-form/EXITINFO.BBS", DropFormat::kExitInfo, "Jeff Reeder", true, true, 45,
       30, false, 77},
      {"proboard-2.16/ra1-form/EXITINFO.BBS", DropFormat::kExitInfo, "Jeff Reeder", true, true, 45,
       30, false, 77},
  };
  const std::string data = std::string(KORVAN_SOURCE_DIR) + "/tests/data/dropfiles/";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = data + c.file;
    // A directory is searched with an empty environment, while a file is named by KORVAN_DROPFILE
    // with no directory to search. For the EXITINFO.BBS that is passed over, the replacement must
    // therefore be found beside the named file.
    const bool directory = std::filesystem::is_directory(path);
    DropInfo info;
    Status status =
        directory ? ReadDropFile(testing::FakeEnvironment({}), path, info)
                  : ReadDropFile(testing::FakeEnvironment({{"KORVAN_DROPFILE", path}}), "", info);
    // A failing ASSERT ends the whole test, so the rows after a file that cannot be read are not
    // checked.
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(info.format, c.format);
    EXPECT_EQ(info.callerName, c.name);
    EXPECT_EQ(info.ansiFlag, c.ansi);
    EXPECT_EQ(info.avatarFlag, c.avatar);
    EXPECT_EQ(info.minutesLeft, c.minutes);
    EXPECT_EQ(info.screenLength, c.screenLength);
    EXPECT_EQ(info.localLine, c.local);
    EXPECT_EQ(info.callerCounters.calls, c.calls);
    // Only DOOR.SYS and EXITINFO.BBS carry the caller's counters.
    EXPECT_EQ(info.hasCounters,
              c.format == DropFormat::kDoorSys || c.format == DropFormat::kExitInfo);
  }
}

}  // namespace
}  // namespace korvan::doorkit
