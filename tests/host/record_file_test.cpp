#include "host/record_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace korvan::doorkit {
namespace {

using korvan::testing::TempDir;

// count records of `size` bytes, record k filled with the byte (k * 7 + i) % 251
// at position i, then `tail` bytes of 0xEE.
std::string Records(std::size_t count, std::size_t size, std::size_t tail) {
  std::string bytes;
  for (std::size_t k = 0; k < count; ++k) {
    for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>((k * 7 + i) % 251));
  }
  bytes.append(tail, '\xee');
  return bytes;
}

bool IsRecord(Bytes record, std::size_t k, std::size_t size) {
  if (record.size() != size) return false;
  for (std::size_t i = 0; i < size; ++i) {
    if (record[i] != static_cast<std::uint8_t>((k * 7 + i) % 251)) return false;
  }
  return true;
}

// Record sizes of the ProBoard files, over several buffer fills, with and
// without a tail shorter than a record.
TEST(RecordReader, DeliversEveryWholeRecordInOrder) {
  struct Case {
    std::size_t size;
    std::size_t count;
    std::size_t tail;
  };
  const Case cases[] = {{1016, 200, 0}, {1016, 130, 5}, {200, 1000, 199}, {15, 9000, 14},
                        {711, 93, 0},   {1, 70000, 0},  {200, 0, 0},      {200, 0, 17}};
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size) + " count " + std::to_string(c.count) + " tail " +
                 std::to_string(c.tail));
    std::string path = dir.Write("records.bin", Records(c.count, c.size, c.tail));
    RecordReader reader;
    ASSERT_TRUE(reader.Open(path, c.size).ok());
    EXPECT_EQ(reader.recordCount(), c.count);
    EXPECT_EQ(reader.tailBytes(), c.tail);
    Bytes record;
    std::size_t k = 0;
    bool allRight = true;
    while (reader.Next(record)) allRight = allRight && IsRecord(record, k++, c.size);
    EXPECT_TRUE(allRight);
    EXPECT_EQ(k, c.count);
    EXPECT_TRUE(reader.status().ok());
    EXPECT_FALSE(reader.Next(record));
  }
}

// A file that grows while it is read gives the records it had when opened;
// one that shrinks ends in a read error.
TEST(RecordReader, ReadsTheRecordsCountedAtTheOpening) {
  TempDir dir;
  std::string path = dir.Write("binlog.pb", Records(500, 200, 0));
  RecordReader grown;
  ASSERT_TRUE(grown.Open(path, 200).ok());
  {
    std::ofstream more(path, std::ios::binary | std::ios::app);
    more << Records(400, 200, 0);
  }
  Bytes record;
  std::size_t k = 0;
  while (grown.Next(record)) ++k;
  EXPECT_EQ(k, 500u);
  EXPECT_TRUE(grown.status().ok());

  path = dir.Write("users.bbs", Records(300, 1016, 0));
  RecordReader shrunk;
  ASSERT_TRUE(shrunk.Open(path, 1016).ok());
  ASSERT_TRUE(korvan::testing::WriteFile(path, Records(100, 1016, 3)));
  k = 0;
  while (shrunk.Next(record)) ++k;
  EXPECT_EQ(k, 100u);
  EXPECT_FALSE(shrunk.status().ok());
  EXPECT_EQ(shrunk.status().errorNumber(), kErrDiskRead);
}

TEST(RecordReader, MissingFileIsNotFound) {
  TempDir dir;
  RecordReader reader;
  EXPECT_TRUE(reader.Open(dir / "none.pb", 200).IsNotFound());
  EXPECT_TRUE(reader.Open("", 200).IsNotFound());
  Bytes record;
  EXPECT_FALSE(reader.Next(record));
}

// A part reads its run of the records that the whole counted, through the
// whole's handle and whatever the whole has read itself; a part that
// reaches past the last record ends there. Parts read one handle side by
// side.
TEST(RecordReader, APartReadsItsRunOfTheWholesRecords) {
  struct Case {
    std::uint64_t first;
    std::uint64_t count;
    std::uint64_t delivered;
  };
  const Case cases[] = {{0, 1000, 1000}, {0, 0, 0},    {999, 1, 1},  {345, 400, 400},
                        {990, 50, 10},   {1000, 5, 0}, {2000, 3, 0}, {1, 998, 998}};
  TempDir dir;
  std::string path = dir.Write("binlog.pb", Records(1000, 200, 17));
  RecordReader whole;
  ASSERT_TRUE(whole.Open(path, 200).ok());
  Bytes record;
  for (int i = 0; i < 700; ++i) ASSERT_TRUE(whole.Next(record));
  for (const Case& c : cases) {
    SCOPED_TRACE("first " + std::to_string(c.first) + " count " + std::to_string(c.count));
    RecordReader part;
    part.OpenPart(whole, c.first, c.count);
    EXPECT_EQ(part.recordCount(), c.delivered);
    EXPECT_EQ(part.fileSize(), whole.fileSize());
    EXPECT_EQ(part.tailBytes(), 17u);
    std::uint64_t k = 0;
    bool allRight = true;
    while (part.Next(record)) allRight = allRight && IsRecord(record, c.first + k++, 200);
    EXPECT_TRUE(allRight);
    EXPECT_EQ(k, c.delivered);
    EXPECT_TRUE(part.status().ok());
  }
  EXPECT_TRUE(whole.Next(record));
  EXPECT_TRUE(IsRecord(record, 700, 200)) << "the whole reads on where it was";

  std::vector<std::thread> threads;
  std::vector<int> right(4, 0);
  for (std::size_t t = 0; t < right.size(); ++t) {
    threads.emplace_back([&whole, &right, t] {
      RecordReader part;
      part.OpenPart(whole, 250 * t, 250);
      Bytes r;
      std::uint64_t k = 0;
      while (part.Next(r)) right[t] += IsRecord(r, 250 * t + k++, 200) ? 1 : 0;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(right, std::vector<int>(4, 250));
}

}  // namespace
}  // namespace korvan::doorkit
