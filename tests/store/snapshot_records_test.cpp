/*
 * Checks the byte layout of the snapshot records against records built by hand at literal offsets.
 * The layout cases go through ExpectGolden, which decodes a golden buffer into an entry and then
 * encodes the expected entry, so one list of offsets proves both directions. The other cases cover
 * what such a round trip cannot show: texts cut to their field, a damaged length byte, counts that
 * saturate and buffers too short for a record.
 */
#include "store/snapshot_records.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/byte_builder.h"

namespace korvan {
namespace {

using testing::ByteBuilder;

// Decoding the golden record gives `expected`; encoding `expected` over a
// buffer of junk gives the golden record exactly (unused bytes zero).
template <class Entry>
void ExpectGolden(const ByteBuilder& golden, const Entry& expected) {
  Entry decoded{};
  DecodeRecord(golden.bytes(), decoded);
  EXPECT_TRUE(decoded == expected);
  std::vector<std::uint8_t> encoded(golden.size(), 0xEE);
  EncodeRecord(encoded, expected);
  EXPECT_EQ(encoded, golden.bytes());
}

TEST(SnapshotRecords, MonthCell) {
  ByteBuilder golden(11);
  // Bytes 4 to 8 belong to no field, so the 11 bytes are 4 + 5 unused + 2, and the encoder has to
  // zero the gap.
  golden.I32(0, 0x01020304).I16(9, -2);
  ExpectGolden(golden, MonthCell{0x01020304, -2});
}

TEST(SnapshotRecords, CallsBySpeedStoresEntriesOneToFourteen) {
  ByteBuilder golden(28);
  CallsBySpeed speeds{};
  // Entry e stands at 2 * (e - 1): entry 1 at 0, entry 14 at 26. Entry 0 has no place in the
  // record and stays 0 on both sides.
  for (int e = 1; e <= 14; ++e) {
    speeds[e] = e * 1000 - 7;
    golden.I16(static_cast<std::size_t>(2 * (e - 1)), static_cast<std::int16_t>(speeds[e]));
  }
  // The stored 0xFFFF has to come back as -1, not 65535, although the table's entries are wider
  // than the field.
  speeds[14] = -1;
  golden.I16(26, -1);
  ExpectGolden(golden, speeds);
}

// The minutes per call at 10 are the day screen's own: a save writes 0
// there, a load passes over what a file holds.
TEST(SnapshotRecords, RecentEntry) {
  ByteBuilder golden(79);
  golden.I32(0, 857520000)
      .I32(4, 3661)
      .I16(8, 17)
      .Pascal(16, std::string("John\0Doe", 8))
      .Pascal(40, "Amsterdam")
      .U8(62, 31)
      .U8(63, 12)
      .Raw(65, {23, 59, 58})
      .Raw(68, {0, 1, 2})
      .I32(71, 0x10005)
      .I32(75, 28800);
  RecentEntry entry;
  entry.dayStart = 857520000;
  entry.daySeconds = 3661;
  entry.dayCalls = 17;
  // The length is given because a bare literal would end at the NUL and leave only "John".
  entry.recentName = std::string("John\0Doe", 8);
  entry.recentCity = "Amsterdam";
  entry.recentDay = 31;
  entry.recentMonth = 12;
  entry.recentLogin = {23, 59, 58};
  entry.recentLogout = {0, 1, 2};
  entry.recentNode = 0x10005;
  entry.recentSpeed = 28800;
  ExpectGolden(golden, entry);
  // Put in only after the round trip, whose encoding half needs these six bytes to be zero.
  golden.Raw(10, {0x85, 0x00, 0x00, 0x00, 0x00, 0x70});  // 30.0
  RecentEntry loaded;
  DecodeRecord(golden.bytes(), loaded);
  EXPECT_TRUE(loaded == entry);
}

TEST(SnapshotRecords, SystemTotalsEveryField) {
  ByteBuilder golden(596);
  SystemTotals t;
  // Listed in file order, so that index i gives offset 4 * i: the last, usersByCalls[6], stands at
  // 56.
  std::int32_t* fields32[] = {&t.totalDownloads,  &t.totalDownloadKB, &t.totalUploads,
                              &t.totalUploadKB,   &t.totalMessages,   &t.totalOnlineMinutes,
                              &t.userCount,       &t.systemCalls,     &t.usersByCalls[0],
                              &t.usersByCalls[1], &t.usersByCalls[2], &t.usersByCalls[3],
                              &t.usersByCalls[4], &t.usersByCalls[5], &t.usersByCalls[6]};
  for (std::size_t i = 0; i < 15; ++i) {
    *fields32[i] = static_cast<std::int32_t>(0x01000000 * (i + 1) + i);
    golden.I32(4 * i, *fields32[i]);
  }
  t.fileGroupCount = 1;
  t.fileAreaCount = -3;
  t.messageGroupCount = 300;
  t.messageAreaCount = 0x7FFF;
  t.indexedFileCount = 123456;
  t.firstCallDateText = "5.3.97";
  t.firstCallDate = 857520000;
  // The longest text a length byte can state; it fills the field from 332 to 587 without a padding
  // byte.
  t.lastCallDateText = std::string(255, 'x');
  t.lastCallDate = 2147483647;
  t.totalOnlineSeconds = -5;
  golden.I16(60, 1).I16(62, -3).I16(64, 300).I16(66, 0x7FFF).I32(68, 123456);
  golden.Pascal(72, "5.3.97").I32(328, 857520000);
  golden.Pascal(332, std::string(255, 'x')).I32(588, 2147483647).I32(592, -5);
  ExpectGolden(golden, t);
}

TEST(SnapshotRecords, SystemTotalsTextIsCutAndZeroPadded) {
  SystemTotals t;
  t.firstCallDateText = std::string(300, 'y');
  std::vector<std::uint8_t> out(596, 0xEE);
  EncodeRecord(out, t);
  // Of 300 characters 255 are kept: the length at 72, the last character at 72 + 255 = 327, just
  // before the date at 328.
  EXPECT_EQ(out[72], 255);
  EXPECT_EQ(out[327], 'y');
  EXPECT_EQ(out[332], 0);  // empty lastCallDateText
  EXPECT_EQ(out[333], 0);  // and the bytes after its length zero
  EXPECT_EQ(out[587], 0);
}

TEST(SnapshotRecords, TopEntryKeepsTheNameUntrimmed) {
  ByteBuilder golden(28);
  golden.Pascal(0, std::string(" Ann Lee \0", 10)).I32(24, -42);
  ExpectGolden(golden, TopEntry{std::string(" Ann Lee \0", 10), -42});
}

TEST(SnapshotRecords, TopEntryDamagedLengthIsClamped) {
  // The name field is a length byte and 23 characters. A length of 200 taken at its word would run
  // past the 28-byte record.
  ByteBuilder golden(28, 'A');
  golden.U8(0, 200).I32(24, 1);
  TopEntry entry;
  DecodeRecord(golden.bytes(), entry);
  EXPECT_EQ(entry.name, std::string(23, 'A'));
  EXPECT_EQ(entry.value, 1);
}

TEST(SnapshotRecords, LevelEntry) {
  ByteBuilder golden(8);
  golden.I32(0, 255).I32(4, 9999);
  ExpectGolden(golden, LevelEntry{255, 9999});
}

TEST(SnapshotRecords, AgeStatsCountsAgesOneToNinetyNine) {
  ByteBuilder golden(105);
  AgeStats ages;
  ages.users = 1234;
  // Age a stands at 1 + a: age 1 at 2, behind the 16-bit user count, and age 99 at 100, before the
  // sum at 101. Counts from 128 up also show that the byte is read unsigned.
  for (std::size_t a = 1; a <= 99; ++a) {
    ages.ageCount[a] = static_cast<std::uint8_t>(a + 100);
    golden.U8(1 + a, static_cast<std::uint8_t>(a + 100));
  }
  ages.ageSum = 45678;
  golden.I16(0, 1234).I32(101, 45678);
  ExpectGolden(golden, ages);
}

TEST(SnapshotRecords, BirthdayEntry) {
  ByteBuilder golden(42);
  golden.Pascal(0, "Mary Smith").Pascal(24, "07.03.1971").I32(35, 8).I16(39, 54).U8(41, 1);
  ExpectGolden(golden, BirthdayEntry{"Mary Smith", "07.03.1971", 8, 54, 1});
}

// The tables count whole; a field narrower than its count stops at the
// field's largest value on the way out.
TEST(SnapshotRecords, NarrowFieldsSaturate) {
  // One buffer serves every record here, so each result has to be read before the next encoding
  // overwrites it.
  std::vector<std::uint8_t> out(kSystemTotalsSize);
  CallsBySpeed speeds{};
  speeds[3] = 40000;
  speeds[14] = 1'000'000;
  EncodeRecord(out, speeds);
  EXPECT_EQ(DecodeI16(out, 4), 32767);
  EXPECT_EQ(DecodeI16(out, 26), 32767);
  EncodeRecord(out, MonthCell{1'000'000, 40000});
  EXPECT_EQ(DecodeI32(out, 0), 1'000'000);
  EXPECT_EQ(DecodeI16(out, 9), 32767);
  RecentEntry day;
  day.dayCalls = 70000;
  EncodeRecord(out, day);
  EXPECT_EQ(DecodeI16(out, 8), 32767);
  AgeStats ages;
  ages.users = 100000;
  // Cutting 300 to its low byte would give 44; the field has to show 255.
  ages.ageCount[17] = 300;
  EncodeRecord(out, ages);
  EXPECT_EQ(DecodeI16(out, 0), 32767);
  EXPECT_EQ(DecodeU8(out, 18), 255);
  SystemTotals totals;
  // The low 32 bits of 2^33 are all zero, so a plain cast would store 0 instead of the largest
  // value.
  totals.totalOnlineSeconds = std::int64_t{1} << 33;
  EncodeRecord(out, totals);
  EXPECT_EQ(DecodeI32(out, 592), 2147483647);
}

TEST(SnapshotRecords, ShortRecordLeavesTheEntryAlone) {
  // One byte less than a birthday record. Neither direction may work on the part that is there:
  // the entry keeps its values and the buffer its junk.
  ByteBuilder golden(41);
  golden.Pascal(0, "Cut");
  BirthdayEntry entry{"Kept", "01.01.1990", 3, 30, 0};
  DecodeRecord(golden.bytes(), entry);
  EXPECT_TRUE(entry == (BirthdayEntry{"Kept", "01.01.1990", 3, 30, 0}));
  std::vector<std::uint8_t> small(41, 0xEE);
  EncodeRecord(small, entry);
  EXPECT_EQ(small, std::vector<std::uint8_t>(41, 0xEE));
}

}  // namespace
}  // namespace korvan
