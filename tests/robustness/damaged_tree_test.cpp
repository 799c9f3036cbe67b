// Damaged ProBoard data, end to end: a small but complete BBS whose files
// are cut at and around their record boundaries, emptied, lengthened, filled
// with random bytes or given impossible field values. The analysis sequence
// must return ok (short tails are ignored and reported), give the figures of
// the whole records, and its snapshot, saved and loaded into fresh tables,
// must give back the same files.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "analysis/analysis.h"
#include "analysis/analysis_fixture.h"
#include "store/snapshot.h"
#include "support/byte_builder.h"
#include "support/config_pro.h"
#include "terminal/terminal.h"

namespace korvan {
namespace {

using testing::ByteBuilder;

// One file of the tree: where it lies, its record size and its bytes.
struct TreeFile {
  std::string dir;  // "pb" or "users"
  std::size_t recordSize;
  std::string bytes;
};

// A call log record: date bytes, login and logout times, name, city, speed
// and the 16-bit node.
std::string Call(std::uint8_t day, std::string_view name, std::int32_t speed, std::uint16_t node) {
  return ByteBuilder(200)
      .Raw(0, {day, 3, 126})
      .Raw(3, {10, 0, 0})
      .Raw(6, {10, 30, 0})
      .Chars(9, name)
      .Chars(45, "Gent")
      .I32(97, speed)
      .U16(101, node)
      .str();
}

std::string User(std::string_view name, std::uint16_t messages, std::uint16_t security) {
  return ByteBuilder(1016)
      .Pascal(0, name)
      .Pascal(425, "03-20-26")
      .U16(448, messages)
      .U16(450, security)
      .U32(456, 7)
      .I32(460, 1)
      .I32(464, 2)
      .I32(468, 30)
      .I32(472, 40)
      .Pascal(887, "03-02-26")
      .Pascal(896, "07-01-80")
      .str();
}

std::string ExtUser(std::string_view name, std::int32_t minutes) {
  return ByteBuilder(711).Chars(0, name).I32(301, minutes).str();
}

std::string Records(std::size_t size, int count,
                    const std::function<void(ByteBuilder&, int)>& fill) {
  std::string out;
  for (int i = 1; i <= count; ++i) {
    ByteBuilder b(size);
    fill(b, i);
    out += b.str();
  }
  return out;
}

// The undamaged tree. Every figure checked below follows from it.
std::map<std::string, TreeFile> GoodTree() {
  std::map<std::string, TreeFile> tree;
  tree["CONFIG.PRO"] = {
      "pb", testing::ConfigProRecord::kSize,
      testing::ConfigProRecord().Sysop("Sam Sysop").Nodes(2).BbsName("Harbour BBS").str()};
  tree["LIMITS.PRO"] = {"pb", 28, Records(28, 4, [](ByteBuilder& b, int i) {
                          b.U16(0, static_cast<std::uint16_t>(10 * i)).I16(2, 60).Chars(8, "SP");
                        })};
  // ProBoard's one record of 447 bytes, of which the first 345 are read.
  ByteBuilder timeLog(447);
  timeLog.I16(0, 3).I32(341, 777);
  for (std::size_t n = 1; n <= 24; ++n) timeLog.I32(1 + 4 * n, 60);
  tree["TIMELOG.PRO"] = {"pb", 345, timeLog.str()};
  tree["AKA.PRO"] = {"pb", 8, Records(8, 3, [](ByteBuilder& b, int i) {
                       b.I16(0, 2).I16(2, 292).I16(4, static_cast<std::int16_t>(100 + i));
                     })};
  tree["FGROUPS.PB"] = {"pb", 100,
                        Records(100, 3, [](ByteBuilder& b, int) { b.Chars(0, "Files"); })};
  tree["FILECFG.PRO"] = {"pb", 266, Records(266, 4, [](ByteBuilder& b, int) {
                           b.Chars(0, "Area").Chars(80, "C:\\FILES\\LIST");
                         })};
  tree["FILESIDX.PB"] = {"pb", 15, Records(15, 5, [](ByteBuilder& b, int i) {
                           b.Chars(0, "FILE.ZIP").U16(13, static_cast<std::uint16_t>(i));
                         })};
  tree["MGROUPS.PB"] = {"pb", 100,
                        Records(100, 2, [](ByteBuilder& b, int) { b.Chars(0, "Mail"); })};
  tree["MSGAREAS.PB"] = {"pb", 300,
                         Records(300, 3, [](ByteBuilder& b, int) { b.Chars(2, "Local"); })};
  tree["BINLOG.PB"] = {"pb", 200,
                       Call(20, "Anna Berg", 28800, 1) + Call(21, "Bert Claes", 14400, 2) +
                           Call(22, "Carl Dens", 9600, 1) + Call(23, "Dirk Eeck", 33600, 3) +
                           Call(24, "Eva Fons", 2400, 2)};
  // Messages 1, 2, 4, 8: the total tells how many records were read.
  tree["USERS.BBS"] = {"users", 1016,
                       User("Sam Sysop", 1, 40) + User("Anna Berg", 2, 10) +
                           User("Bert Claes", 4, 20) + User("Carl Dens", 8, 10)};
  tree["USERSPB.BBS"] = {
      "users", 711,
      ExtUser("Anna Berg", 10) + ExtUser("Bert Claes", 20) + ExtUser("Carl Dens", 40)};
  return tree;
}

struct Outcome {
  Status status;
  Statistics stats;
  ProBoardSystem system;
  std::string diagnostics;
};

// The run of a maintenance: CONFIG.PRO, the analysis sequence and (unless
// `snapshot` is false: a save syncs seventeen files, which the many cut
// sizes need not repeat) the snapshot saved and loaded back into fresh
// tables, which must give the same files.
Outcome Analyse(const std::map<std::string, TreeFile>& tree, bool snapshot = true) {
  testing::AnalysisFixture f;
  for (const auto& [name, file] : tree) f.dir.Write(file.dir + "/" + name, file.bytes);
  f.settings.yearSetting = 26;
  Outcome out;
  out.status = ReadProBoardConfig(f.run, f.system.config);
  if (out.status.ok()) {
    out.status = RunAnalysisSequence(f.Input(), f.Results(), f.terminal);
  }
  if (out.status.ok() && snapshot) {
    out.status = SaveSnapshot(f.run, f.stats);
    Statistics loaded;
    SetStartValues(loaded);
    EXPECT_TRUE(LoadSnapshot(f.run, loaded).ok());
    for (std::size_t file = 0; file < kSnapshotFiles.size(); ++file) {
      EXPECT_EQ(EncodeSnapshotFile(file, loaded), EncodeSnapshotFile(file, f.stats))
          << kSnapshotFiles[file].name;
    }
  }
  out.stats = f.stats;
  out.system = f.system;
  out.diagnostics = f.diagnostics.str();
  return out;
}

// The figures that depend on how many whole records of a file were read.
using RecordCheck = std::function<void(const Outcome&, std::size_t records)>;

std::map<std::string, RecordCheck> RecordChecks() {
  std::map<std::string, RecordCheck> checks;
  checks["CONFIG.PRO"] = [](const Outcome& o, std::size_t k) {
    EXPECT_EQ(o.system.config.sysopName, k >= 1 ? "Sam Sysop" : "");
    EXPECT_EQ(o.system.config.bbsName, k >= 1 ? "Harbour BBS" : "");
  };
  checks["LIMITS.PRO"] = [](const Outcome& o, std::size_t k) {
    for (std::size_t i = 1; i <= 5; ++i) {
      EXPECT_EQ(o.stats.system.levels[i], i <= k && i <= 4 ? static_cast<int>(10 * i) : 0) << i;
    }
  };
  checks["TIMELOG.PRO"] = [](const Outcome& o, std::size_t k) {
    EXPECT_EQ(o.stats.system.systemCalls, k >= 1 ? 777 : 0);
    EXPECT_DOUBLE_EQ(o.system.onlineHours, k >= 1 ? 24.0 : 0.0);
  };
  checks["AKA.PRO"] = [](const Outcome& o, std::size_t k) {
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(o.system.akas[i].node, i < k && i < 3 ? static_cast<int>(101 + i) : 0) << i;
    }
  };
  checks["FGROUPS.PB"] = [](const Outcome& o, std::size_t k) {
    EXPECT_EQ(o.stats.system.fileGroupCount, static_cast<int>(k));
  };
  checks["FILECFG.PRO"] = [](const Outcome& o, std::size_t k) {
    EXPECT_EQ(o.stats.system.fileAreaCount, static_cast<int>(k));
  };
  checks["FILESIDX.PB"] = [](const Outcome& o, std::size_t k) {
    EXPECT_EQ(o.stats.system.indexedFileCount, static_cast<int>(k));
  };
  checks["MGROUPS.PB"] = [](const Outcome& o, std::size_t k) {
    EXPECT_EQ(o.stats.system.messageGroupCount, static_cast<int>(k));
  };
  checks["MSGAREAS.PB"] = [](const Outcome& o, std::size_t k) {
    EXPECT_EQ(o.stats.system.messageAreaCount, static_cast<int>(k));
  };
  checks["BINLOG.PB"] = [](const Outcome& o, std::size_t k) {
    EXPECT_EQ(o.stats.callLog.callsBySpeed[14], static_cast<int>(k));
    EXPECT_EQ(o.stats.callLog.monthCalls[0][3], static_cast<int>(k));
    // Calls on the 20th .. 24th: the last whole record is the last call.
    EXPECT_EQ(o.stats.callLog.lastCallDateText, k >= 1 ? std::to_string(19 + k) + ".3.126" : "");
    EXPECT_EQ(o.stats.callLog.onlineSeconds, static_cast<int>(1800 * k));
    if (k >= 1) {
      EXPECT_EQ(o.stats.callLog.recent[k].recentName[0], "ABCDE"[k - 1]);
    }
  };
  checks["USERS.BBS"] = [](const Outcome& o, std::size_t k) {
    EXPECT_EQ(o.stats.users.userCount, static_cast<int>(k));
    EXPECT_EQ(o.stats.users.totalMessages, (1 << k) - 1);
    EXPECT_EQ(o.stats.users.ages.users, static_cast<int>(k));
  };
  checks["USERSPB.BBS"] = [](const Outcome& o, std::size_t k) {
    EXPECT_EQ(o.stats.online.totalOnlineMinutes, 10 * ((1 << k) - 1));
  };
  return checks;
}

bool Has(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// The sizes at and around every record boundary of the first few records
// and of the file's end, and one byte past it.
std::vector<std::size_t> CutSizes(const TreeFile& file) {
  std::vector<std::size_t> sizes;
  const std::size_t full = file.bytes.size();
  auto add = [&](std::size_t boundary) {
    for (std::size_t s : {boundary == 0 ? 0 : boundary - 1, boundary, boundary + 1}) {
      if (s <= full && (sizes.empty() || sizes.back() < s)) sizes.push_back(s);
    }
  };
  for (std::size_t j = 0; j <= 3 && j * file.recordSize <= full; ++j) add(j * file.recordSize);
  add(full);
  return sizes;
}

TEST(DamagedTree, TheUndamagedTreeGivesItsFigures) {
  auto tree = GoodTree();
  Outcome o = Analyse(tree);
  ASSERT_TRUE(o.status.ok()) << o.status.message();
  for (auto& [name, check] : RecordChecks()) {
    SCOPED_TRACE(name);
    check(o, tree[name].bytes.size() / tree[name].recordSize);
  }
  // No tail: TIMELOG.PRO's 447 bytes are ProBoard's own record (its 102
  // bytes after the 345 read were said as an ignored tail before).
  EXPECT_EQ(o.diagnostics, "");
}

// Every file cut at, before and after each boundary of its first records
// and of its end; empty; and with an extra tail.
TEST(DamagedTree, CutOrLengthenedFilesKeepTheirWholeRecords) {
  const auto good = GoodTree();
  const auto checks = RecordChecks();
  for (const auto& [name, file] : good) {
    std::vector<std::size_t> sizes = CutSizes(file);
    sizes.push_back(file.bytes.size() + 7);                // an extra tail
    sizes.push_back(file.bytes.size() + file.recordSize);  // a whole extra record of zeros
    for (std::size_t size : sizes) {
      SCOPED_TRACE(name + " cut to " + std::to_string(size));
      auto tree = good;
      tree[name].bytes.resize(size, '\0');
      Outcome o = Analyse(tree, size == file.bytes.size() + 7);
      ASSERT_TRUE(o.status.ok()) << o.status.message();
      // A TIMELOG.PRO of whole 447-byte records is read in ProBoard's records.
      const std::size_t recordSize =
          name == "TIMELOG.PRO" && size != 0 && size % 447 == 0 && size % 345 != 0
              ? 447
              : file.recordSize;
      std::size_t whole = size / recordSize;
      // A record of zeros past the end names nothing and counts nowhere
      // but in the counts of records.
      std::size_t named = std::min(whole, file.bytes.size() / file.recordSize);
      if (name == "USERS.BBS") {
        EXPECT_EQ(o.stats.users.userCount, static_cast<int>(whole));
        EXPECT_EQ(o.stats.users.totalMessages, (1 << named) - 1);
      } else if (name == "BINLOG.PB" || name == "FILESIDX.PB" || name == "CONFIG.PRO" ||
                 name == "TIMELOG.PRO") {
        if (whole == named) checks.at(name)(o, whole);
      } else {
        checks.at(name)(o, named);
      }
      const std::size_t tail = size % recordSize;
      if (tail != 0) {
        EXPECT_TRUE(Has(o.diagnostics, name + ": " + std::to_string(tail) +
                                           " bytes after the last whole record of " +
                                           std::to_string(recordSize) + " bytes ignored"))
            << o.diagnostics;
      } else {
        EXPECT_FALSE(Has(o.diagnostics, name + "):")) << o.diagnostics;
      }
    }
  }
}

// Random bytes, of the file's own size and of random sizes: the analysis
// still ends ok, and the counts that follow from the size alone hold.
TEST(DamagedTree, RandomBytesInEveryFile) {
  const auto good = GoodTree();
  std::mt19937 random(20260328);
  for (const auto& [name, file] : good) {
    for (int round = 0; round < 3; ++round) {
      std::size_t size = round == 0 ? file.bytes.size()
                                    : std::uniform_int_distribution<std::size_t>(
                                          0, 4 * file.recordSize + 17)(random);
      std::string bytes(size, '\0');
      for (char& c : bytes) c = static_cast<char>(random() & 0xff);
      SCOPED_TRACE(name + " random, " + std::to_string(size) + " bytes");
      auto tree = good;
      tree[name].bytes = bytes;
      Outcome o = Analyse(tree);
      ASSERT_TRUE(o.status.ok()) << o.status.message();
      const auto whole = static_cast<int>(size / file.recordSize);
      if (name == "USERS.BBS") {
        EXPECT_EQ(o.stats.users.userCount, whole);
      }
      if (name == "BINLOG.PB") {
        EXPECT_EQ(o.stats.callLog.callsBySpeed[14], whole);
      }
      if (name == "FILESIDX.PB") {
        EXPECT_EQ(o.stats.system.indexedFileCount, whole);
      }
      if (name == "FGROUPS.PB") {
        EXPECT_LE(o.stats.system.fileGroupCount, whole);
      }
    }
  }
}

// Impossible values in single fields of whole records.
struct FieldCase {
  std::string name;
  std::string file;
  std::function<void(std::string& bytes)> damage;
  std::function<void(const Outcome&)> check;
};

void Place(std::string& bytes, std::size_t at, std::string_view value) {
  bytes.replace(at, value.size(), value);
}

std::string Pascal(std::string_view text) {
  return std::string(1, static_cast<char>(text.size())) + std::string(text);
}

TEST(DamagedTree, ImpossibleFieldValues) {
  constexpr std::size_t kCall = 200;
  constexpr std::size_t kUser = 1016;
  const std::string escapes = "\x1b[2J\x1b[5;31m\x16\x01\x0c\x1b[0m";
  const std::vector<FieldCase> cases = {
      {"call dated 99-99-99", "BINLOG.PB",
       [](std::string& b) { Place(b, 4 * kCall, "\x63\x63\x63"); },
       [](const Outcome& o) {
         EXPECT_EQ(o.stats.callLog.callsBySpeed[14], 5);
         EXPECT_EQ(o.stats.callLog.monthCalls[0][3], 4);  // month 99 counts in none
         EXPECT_EQ(o.stats.callLog.lastCallDateText, "99.99.99");
         EXPECT_EQ(o.stats.callLog.lastCallDate, 0);
         EXPECT_EQ(o.stats.callLog.recent[5].recentMonth, 99);
       }},
      {"call in month 0", "BINLOG.PB", [](std::string& b) { b[kCall + 1] = 0; },
       [](const Outcome& o) {
         EXPECT_EQ(o.stats.callLog.monthCalls[0][3], 4);
         EXPECT_EQ(o.stats.callLog.monthCalls[2][3], 1);  // node 2 keeps its other call
         EXPECT_EQ(o.stats.callLog.callsBySpeed[14], 5);
       }},
      {"call with year byte 200", "BINLOG.PB", [](std::string& b) { b[2] = '\xc8'; },
       [](const Outcome& o) {
         EXPECT_EQ(o.stats.callLog.firstCallDateText, "20.3.200");
         EXPECT_EQ(o.stats.callLog.firstCallDate, 0);  // 2100 has no time count
         EXPECT_EQ(o.stats.callLog.monthCalls[0][3], 5);
       }},
      {"login at hour 99", "BINLOG.PB", [](std::string& b) { b[3] = 99; },
       [](const Outcome& o) {
         EXPECT_EQ(o.stats.callLog.onlineSeconds, 4 * 1800);  // that call has no length
         EXPECT_EQ(o.stats.callLog.recent[1].recentLogin[0], 99);
       }},
      {"logout at 25:61:61", "BINLOG.PB",
       [](std::string& b) { Place(b, kCall + 6, "\x19\x3d\x3d"); },
       [](const Outcome& o) { EXPECT_EQ(o.stats.callLog.onlineSeconds, 4 * 1800); }},
      {"negative speed, node 65535", "BINLOG.PB",
       [](std::string& b) { Place(b, 97, "\xff\xff\xff\xff\xff\xff"); },
       [](const Outcome& o) {
         EXPECT_EQ(o.stats.callLog.callsBySpeed[13], 2);  // with the 33600 call
         EXPECT_EQ(o.stats.callLog.recent[1].recentSpeed, -1);
         EXPECT_EQ(o.stats.callLog.recent[1].recentNode, 65535);
         EXPECT_EQ(o.stats.callLog.monthCalls[1][3], 1);  // only Carl's call on node 1
       }},
      {"caller name and city without NUL", "BINLOG.PB",
       [](std::string& b) { Place(b, 9, std::string(36 + 21, 'N')); },
       [](const Outcome& o) {
         EXPECT_EQ(o.stats.callLog.recent[1].recentName, std::string(23, 'N'));
         EXPECT_EQ(o.stats.callLog.recent[1].recentCity, std::string(21, 'N'));
       }},
      {"caller name of escape sequences", "BINLOG.PB",
       [escapes](std::string& b) { Place(b, 9, escapes); },
       [escapes](const Outcome& o) {
         EXPECT_EQ(o.stats.callLog.recent[1].recentName.substr(0, escapes.size()), escapes);
       }},
      {"user dates 99-99-99", "USERS.BBS",
       [](std::string& b) {
         for (std::size_t at : {425, 887, 896}) Place(b, kUser + at, Pascal("99-99-99"));
       },
       [](const Outcome& o) {
         EXPECT_EQ(o.stats.users.newUsers[3], 3);  // Anna's first call has no month
         // A birth date of month 99 is no date: her age is not known.
         EXPECT_EQ(o.stats.users.ages.ageCount[46], 3);
         EXPECT_EQ(o.stats.users.ages.ageCount[27], 0);
         EXPECT_EQ(o.stats.users.ages.unknown, 1);
         EXPECT_EQ(o.stats.users.ages.users, 3);
         // A last call without a date enters no absence list.
         for (const TopEntry& e : o.stats.users.topAbsent.entries) EXPECT_NE(e.name, "Anna Berg");
       }},
      {"user dates in month 0 and empty", "USERS.BBS",
       [](std::string& b) {
         Place(b, kUser + 887, Pascal("00-15-26"));
         Place(b, kUser + 896, Pascal(""));
         Place(b, kUser + 425, Pascal("00-00-00"));
       },
       [](const Outcome& o) {
         EXPECT_EQ(o.stats.users.newUsers[3], 3);
         EXPECT_EQ(o.stats.users.ages.ageCount[46], 3);
       }},
      {"user date length byte 255", "USERS.BBS", [](std::string& b) { b[kUser + 896] = '\xff'; },
       [](const Outcome& o) { EXPECT_EQ(o.stats.users.userCount, 4); }},
      {"negative user counters", "USERS.BBS",
       [](std::string& b) {
         Place(b, kUser + 460, "\xfb\xff\xff\xff");  // uploads -5
         Place(b, kUser + 472, "\xff\xff\xff\x7f");  // KB downloaded INT32_MAX
       },
       [](const Outcome& o) {
         EXPECT_EQ(o.stats.users.totalUploads, 1 + -5 + 1 + 1);
         EXPECT_EQ(o.stats.users.totalDownloadKB, INT32_MAX);  // the sum stops at its maximum
       }},
      {"user name length byte 255 without NUL", "USERS.BBS",
       [](std::string& b) { Place(b, kUser, "\xff" + std::string(60, 'Z')); },
       [](const Outcome& o) {
         EXPECT_EQ(o.stats.users.topMessages.entries[13].name, std::string(23, 'Z'));
       }},
      {"user name of escape sequences", "USERS.BBS",
       [escapes](std::string& b) { Place(b, 3 * kUser, Pascal(escapes)); },
       [escapes](const Outcome& o) {
         // Kept as stored; the terminal writes its control characters as blanks.
         EXPECT_EQ(o.stats.users.topMessages.entries[15].name, escapes);
         doorkit::StringSink sink;
         doorkit::Terminal terminal(sink, doorkit::Emulation::kAnsi);
         terminal.WriteData(o.stats.users.topMessages.entries[15].name);
         EXPECT_EQ(sink.bytes().find_first_of("\x1b\x16\x01\x0c"), std::string::npos)
             << sink.bytes();
       }},
      {"extended user name without NUL", "USERSPB.BBS",
       [](std::string& b) { Place(b, 0, std::string(300, 'A')); },
       [](const Outcome& o) {
         EXPECT_EQ(o.stats.online.topOnlineTime.entries[13].name, std::string(23, 'A'));
       }},
      {"negative online minutes", "USERSPB.BBS",
       [](std::string& b) { Place(b, 301, "\x9c\xff\xff\xff"); },
       [](const Outcome& o) { EXPECT_EQ(o.stats.online.totalOnlineMinutes, -100 + 20 + 40); }},
      {"sysop name without NUL", "CONFIG.PRO",
       [](std::string& b) { Place(b, 81, std::string(36, 'S')); },
       [](const Outcome& o) {
         EXPECT_EQ(o.system.config.sysopName, std::string(36, 'S'));
         EXPECT_EQ(o.stats.users.topMessages.entries[12].name, "Sam Sysop");  // no sysop now
       }},
      {"negative time log and call count", "TIMELOG.PRO",
       [](std::string& b) {
         Place(b, 341, "\xff\xff\xff\xff");
         Place(b, 5, "\x00\x00\x00\x80");
       },
       [](const Outcome& o) { EXPECT_EQ(o.stats.system.systemCalls, -1); }},
      {"level 65535 and negative limits", "LIMITS.PRO",
       [](std::string& b) { Place(b, 0, "\xff\xff\x80\x80\x80\x80"); },
       [](const Outcome& o) {
         EXPECT_EQ(o.stats.system.levels[1], 65535);
         EXPECT_EQ(o.stats.users.levelUsers[1], 0);
       }},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto tree = GoodTree();
    c.damage(tree[c.file].bytes);
    Outcome o = Analyse(tree);
    ASSERT_TRUE(o.status.ok()) << o.status.message();
    c.check(o);
  }
}

TEST(DamagedTree, MissingMsgAreasCountsMessagesAndMissingFilesKeepStartValues) {
  auto tree = GoodTree();
  for (const char* name : {"MSGAREAS.PB", "FGROUPS.PB", "FILECFG.PRO", "MGROUPS.PB", "BINLOG.PB",
                           "USERSPB.BBS", "TIMELOG.PRO", "LIMITS.PRO", "AKA.PRO"}) {
    tree.erase(name);
  }
  tree["MESSAGES.PB"] = {"pb", 500,
                         ByteBuilder(500).Chars(4, "Local").str() + ByteBuilder(500).str() +
                             ByteBuilder(500).Chars(4, "Net").str().substr(0, 499)};
  Outcome o = Analyse(tree);
  ASSERT_TRUE(o.status.ok()) << o.status.message();
  EXPECT_EQ(o.stats.system.messageAreaCount, 1);  // the cut third record is not read
  EXPECT_EQ(o.stats.system.fileGroupCount, 1);
  EXPECT_EQ(o.stats.system.fileAreaCount, 1);
  EXPECT_EQ(o.stats.system.messageGroupCount, 1);
  EXPECT_EQ(o.stats.callLog.callsBySpeed[14], 0);
  EXPECT_EQ(o.stats.users.userCount, 4);
  EXPECT_TRUE(Has(o.diagnostics, "MESSAGES.PB: 499 bytes after the last whole record of 500"))
      << o.diagnostics;
  EXPECT_TRUE(Has(o.diagnostics, "cannot open")) << o.diagnostics;
}

TEST(DamagedTree, WithoutUsersTheAnalysisStopsNamingTheFile) {
  auto tree = GoodTree();
  tree.erase("USERS.BBS");
  Outcome o = Analyse(tree);
  ASSERT_FALSE(o.status.ok());
  EXPECT_TRUE(Has(o.status.message(), "USERS.BBS")) << o.status.message();
}

}  // namespace
}  // namespace korvan
