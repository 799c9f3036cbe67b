// The record encoders of the demo BBS: every field at its offset in ProBoard's
// files, and the small system files.

#include <algorithm>
#include <string>

#include "demo_internal.h"
#include "demo_tables.h"

namespace korvan::demo {

Random::Random(std::uint64_t seed) {
  for (auto& word : state_) {
    seed += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = seed;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    word = z ^ (z >> 31);
  }
}

std::uint64_t Random::Next() {
  auto rotl = [](std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); };
  const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
  const std::uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = rotl(state_[3], 45);
  return result;
}

double Random::Normal() {
  const double radius = std::sqrt(-2.0 * std::log(UniformOpen()));
  return radius * std::cos(6.283185307179586 * Uniform());
}

std::uint32_t Random::Poisson(double mean) {
  if (mean <= 0) return 0;
  const double limit = std::exp(-std::min(mean, 30.0));
  std::uint32_t count = 0;
  double product = UniformOpen();
  while (product > limit) {
    ++count;
    product *= UniformOpen();
  }
  return count;
}

RecordSink::~RecordSink() {
  if (file_ != nullptr) std::fclose(file_);
}

Status RecordSink::Open(const std::filesystem::path& path) {
  path_ = path;
  failed_ = false;
  buffer_.clear();
  buffer_.reserve(1 << 20);
  file_ = std::fopen(path.string().c_str(), "wb");
  if (file_ == nullptr) return Status::IoError(kErrAccessDenied, "cannot create " + path.string());
  return Status::Ok();
}

void RecordSink::Append(Bytes record) {
  buffer_.insert(buffer_.end(), record.begin(), record.end());
  if (buffer_.size() >= (1u << 20)) Flush();
}

void RecordSink::AppendText(std::string_view text) {
  Append(Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void RecordSink::Flush() {
  if (file_ == nullptr || buffer_.empty()) return;
  if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) failed_ = true;
  buffer_.clear();
}

Status RecordSink::Close() {
  Flush();
  if (file_ != nullptr && std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  if (failed_) return Status::IoError(kErrDiskWrite, "cannot write " + path_.string());
  return Status::Ok();
}

namespace {

bool InNorthAmerica(const Place& place) {
  return place.country == "Canada" || place.country == "USA";
}

std::string TwoDigits(int value) {
  std::string text = std::to_string(value % 100);
  return value % 100 < 10 ? "0" + text : text;
}

// A date as ProBoard writes it: a length byte, then MM-DD-YY where YY is the
// year minus 1900. From 2000 on that is three digits, so the text has nine
// characters and the last one lands in the first byte after the 9-byte field.
// ProBoard then writes the next field over it, and so does the caller: the
// year's last digit is lost, as in every real user file.
void EncodeDate(MutableBytes record, std::size_t at, const CivilDate& date) {
  const std::string text =
      TwoDigits(date.month) + "-" + TwoDigits(date.day) + "-" + std::to_string(date.year - 1900);
  EncodeU8(record, at, static_cast<std::uint8_t>(text.size()));
  for (std::size_t i = 0; i < text.size(); ++i) {
    EncodeU8(record, at + 1 + i, static_cast<std::uint8_t>(text[i]));
  }
}

std::string TimeText(int second) {
  return TwoDigits(second / 3600) + ":" + TwoDigits(second / 60 % 60);
}

void Fill(MutableBytes record, std::size_t at, std::size_t width, std::uint8_t value) {
  for (std::size_t i = 0; i < width; ++i) EncodeU8(record, at + i, value);
}

std::uint32_t Clamp32(std::uint32_t value) { return std::min<std::uint32_t>(value, 0x7FFFFFFF); }

Status WriteWhole(const std::filesystem::path& path, Bytes bytes) {
  RecordSink sink;
  if (Status status = sink.Open(path); !status.ok()) return status;
  sink.Append(bytes);
  return sink.Close();
}

}  // namespace

std::string LocationText(std::uint16_t place) {
  const Place& p = kPlaces[place];
  std::string text(p.city);
  text += ", ";
  text += InNorthAmerica(p) ? p.region : p.country;
  if (text.size() > 25) text.resize(25);
  return text;
}

std::string PhoneText(const DemoUser& user) {
  const Place& place = kPlaces[user.place];
  std::string digits = std::to_string(user.phoneNumber % 10000);
  digits.insert(0, 4 - digits.size(), '0');
  std::string text(place.phonePrefix);
  text += InNorthAmerica(place) ? "555-" + digits : "555 " + digits;
  if (text.size() > 15) text.resize(15);
  return text;
}

// USERS.BBS, the 1016-byte user record (the RemoteAccess 2 layout).
void EncodeUserRecord(const DemoUser& user, std::uint32_t recordNumber, std::int32_t today,
                      MutableBytes record) {
  std::fill(record.begin(), record.end(), std::uint8_t{0});
  EncodePascal(record, 0, 35, user.name);
  EncodePascal(record, 36, 25, LocationText(user.place));
  if (user.streetNumber != 0) {
    EncodePascal(record, 113, 50,
                 std::to_string(user.streetNumber) + " " + std::string(kStreets[user.street]));
  }
  EncodePascal(record, 266, 35, user.handle);
  EncodeU32(record, 383, user.passwordCrc);
  const std::string phone = PhoneText(user);
  EncodePascal(record, 387, 15, phone);
  EncodePascal(record, 403, 15, phone);
  EncodePascal(record, 419, 5, TimeText(user.lastCallSecond));
  // The last call's date, then the attribute over its ninth character:
  // clear screen, more prompt, ANSI, full-screen editor.
  const std::int32_t lastDay = user.lastCallDay >= 0 ? user.lastCallDay : user.lastActiveDay;
  EncodeDate(record, 425, CivilFromDays(lastDay));
  EncodeU8(record, 434, 0x4E);
  EncodeU8(record, 435, static_cast<std::uint8_t>(0x01 | (user.avatar ? 0x02 : 0x00)));
  EncodeU16(record, 448, static_cast<std::uint16_t>(std::min<std::uint32_t>(user.messages, 65535)));
  EncodeU16(record, 450, user.security);
  EncodeU32(record, 452, user.messages == 0 ? 0 : user.messages * 7 + 120);  // last message read
  EncodeU32(record, 456, Clamp32(user.calls));
  EncodeI32(record, 460, static_cast<std::int32_t>(Clamp32(user.uploads)));
  EncodeI32(record, 464, static_cast<std::int32_t>(Clamp32(user.downloads)));
  EncodeI32(record, 468, static_cast<std::int32_t>(Clamp32(user.uploadKb)));
  EncodeI32(record, 472, static_cast<std::int32_t>(Clamp32(user.downloadKb)));
  const bool calledToday = user.lastCallDay == today;
  EncodeI32(record, 476, calledToday ? static_cast<std::int32_t>(Clamp32(user.todayKb)) : 0);
  EncodeI16(record, 480,
            calledToday
                ? static_cast<std::int16_t>(std::min<std::uint32_t>(user.todayMinutes, 32767))
                : std::int16_t{0});
  EncodeU16(record, 482, 24);  // screen length
  // Combined message-area board list: ProBoard marks the first 125 bytes
  // unused with 0xFF.
  Fill(record, 487, 125, 0xFF);
  EncodeU8(record, 914, 80);                                                      // screen width
  EncodeU16(record, 953, 1);                                                      // message area
  EncodeU16(record, 955, static_cast<std::uint16_t>(1 + user.passwordCrc % 20));  // file area
  EncodeU8(record, 957, 'Z');  // default protocol
  EncodeU8(record, 961, user.sex);
  EncodeU32(record, 962, recordNumber);  // extended record
  // The first call, the birth date over its ninth character, the
  // subscription date over the birth date's.
  EncodeDate(record, 887, CivilFromDays(user.firstDay));
  EncodeDate(record, 896, user.birth);
  EncodePascal(record, 905, 8, "00-00-00");  // subscription date: none
}

// USERSPB.BBS, ProBoard's 711-byte extension of the user record.
void EncodeUserExtRecord(const DemoUser& user, MutableBytes record) {
  std::fill(record.begin(), record.end(), std::uint8_t{0});
  const Place& place = kPlaces[user.place];
  EncodeFixedBytes(record, 0, 36, user.name);
  EncodeFixedBytes(record, 36, 26, place.country);
  EncodeFixedBytes(record, 62, 26, place.region);
  EncodeFixedBytes(record, 88, 16, PhoneText(user));
  EncodeFixedBytes(record, 120, 12, "ENGLISH");
  const CivilDate first = CivilFromDays(user.firstDay);
  EncodeU8(record, 132, static_cast<std::uint8_t>(first.day));
  EncodeU8(record, 133, static_cast<std::uint8_t>(first.month));
  EncodeU8(record, 134, static_cast<std::uint8_t>(first.year - 1900));
  Fill(record, 176, 125, 0xFF);
  EncodeI32(record, 301, static_cast<std::int32_t>(Clamp32(user.minutes)));
  EncodeU16(record, 305, 100);
  EncodeU16(record, 307, 500);
}

// BINLOG.PB, one 200-byte record per call.
void EncodeCallRecord(const CallRecord& call, const DemoUser& user, MutableBytes record) {
  std::fill(record.begin(), record.end(), std::uint8_t{0});
  EncodeU8(record, 0, static_cast<std::uint8_t>(call.date.day));
  EncodeU8(record, 1, static_cast<std::uint8_t>(call.date.month));
  EncodeU8(record, 2, static_cast<std::uint8_t>(call.date.year - 1900));
  EncodeU8(record, 3, static_cast<std::uint8_t>(call.loginSecond / 3600));
  EncodeU8(record, 4, static_cast<std::uint8_t>(call.loginSecond / 60 % 60));
  EncodeU8(record, 5, static_cast<std::uint8_t>(call.loginSecond % 60));
  EncodeU8(record, 6, static_cast<std::uint8_t>(call.logoutSecond / 3600));
  EncodeU8(record, 7, static_cast<std::uint8_t>(call.logoutSecond / 60 % 60));
  EncodeU8(record, 8, static_cast<std::uint8_t>(call.logoutSecond % 60));
  EncodeFixedBytes(record, 9, 35, user.name);
  EncodeFixedBytes(record, 45, 25, LocationText(user.place));
  EncodeFixedBytes(record, 71, 25, kPlaces[user.place].country);
  EncodeU32(record, 97, call.speed);
  EncodeU16(record, 101, call.node);
  EncodeU32(record, 103, call.kbDown);
  EncodeU32(record, 107, call.kbUp);
  EncodeU16(record, 111, call.yells);
  EncodeU16(record, 113, call.level);
}

Status WriteConfig(const std::filesystem::path& path, int nodes) {
  std::array<std::uint8_t, kConfigRecordSize> record{};
  EncodeFixedBytes(record, 0, 80, "Loading an external program...");
  // The sysop name field keeps bytes of older, longer names after its NUL,
  // as ProBoard's configuration editor leaves them.
  const std::string sysop = std::string(kSysopName) + std::string("\0nell\0SysOp\0", 12) +
                            "\xEB\x4A\x1E\xB8\x65" + std::string("\0", 1) + "P\xFF\x76";
  EncodeFixedBytes(record, 81, 36, sysop);
  EncodeFixedBytes(record, 117, 61, "D:\\BBS\\TXTFILES\\");
  EncodeFixedBytes(record, 178, 61, "D:\\BBS\\MENUS\\");
  EncodeFixedBytes(record, 239, 61, kUserFileDir);
  EncodeFixedBytes(record, 300, 61, "D:\\BBS\\FILES\\UPLOADS\\");
  // Numeric settings as ProBoard's defaults have them, with the node count.
  constexpr std::array<std::uint16_t, 31> kSettings = {10, 2, 0,  0, 3, 3,   240, 3, 20,  1, 0,
                                                       0,  1, 1,  1, 0, 100, 0,   0, 100, 0, 0,
                                                       0,  1, 19, 0, 0, 1,   1,   1, 1};
  for (std::size_t i = 0; i < kSettings.size(); ++i) EncodeU16(record, 422 + 2 * i, kSettings[i]);
  EncodeI16(record, 444, static_cast<std::int16_t>(nodes));
  EncodeFixedBytes(record, 484, 61, std::string(kBbsName) + ", Lunenburg NS, Canada");
  EncodeFixedBytes(record, 545, 61, "D:\\BBS\\NODELIST\\");
  EncodeFixedBytes(record, 606, 60, "Bye!^");
  EncodeFixedBytes(record, 1214, 61, "D:\\BBS\\FILES\\PVTUP\\");
  EncodeFixedBytes(record, 1287, 61, "D:\\BBS\\PEX\\");
  EncodeFixedBytes(record, 1354, 36, kBbsName);
  EncodeFixedBytes(record, 1428, 61, "D:\\BBS\\RIP\\");
  EncodeFixedBytes(record, 1489, 61, "D:\\BBS\\ICONS\\");
  EncodeFixedBytes(record, 1550, 36, "Lunenburg, Nova Scotia");
  EncodeFixedBytes(record, 1586, 26, "+1 902-555-0142");
  EncodeFixedBytes(record, 1612, 9, "TIDEWATR");
  return WriteWhole(path, record);
}

Status WriteLimits(const std::filesystem::path& path) {
  std::array<std::uint8_t, kLimitsRecordSize * kLevels.size()> bytes{};
  for (std::size_t i = 0; i < kLevels.size(); ++i) {
    const Level& level = kLevels[i];
    MutableBytes record(bytes.data() + i * kLimitsRecordSize, kLimitsRecordSize);
    EncodeU16(record, 0, level.level);
    EncodeI16(record, 2, level.dailyMinutes);
    EncodeI16(record, 4, level.dailyKb);
    // Offsets 6 and 14 hold what ProBoard's default levels hold there.
    EncodeU16(record, 6, level.level >= kStaffLevel ? 0 : 2);
    EncodeFixedBytes(record, 8, 6, level.groupId);
    // A short id keeps a stray byte after its NUL, as in ProBoard's own files.
    if (level.groupId.size() < 5) EncodeU8(record, 8 + level.groupId.size() + 1, 0xE8);
    EncodeU16(record, 14, level.level >= kValidatedLevel ? 1000 : 0);
    EncodeU8(record, 16, level.uploadPercent);
  }
  return WriteWhole(path, bytes);
}

Status WriteTimeLog(const std::filesystem::path& path, const TimeLogTotals& totals,
                    const CivilDate& today) {
  std::array<std::uint8_t, kTimeLogRecordSize> record{};
  auto clamp32 = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(v, 0x7FFFFFFF));
  };
  const auto days = static_cast<std::int16_t>(std::min(totals.daysLogged, 32767));
  EncodeI16(record, 0, days);
  EncodeU8(record, 2, static_cast<std::uint8_t>(today.day));  // day of the last update
  EncodeU8(record, 3, static_cast<std::uint8_t>(today.month));
  EncodeU8(record, 4, static_cast<std::uint8_t>(today.year - 1900));
  for (std::size_t n = 0; n < 24; ++n) EncodeI32(record, 5 + 4 * n, clamp32(totals.hourMinutes[n]));
  for (std::size_t n = 0; n < 7; ++n) EncodeI32(record, 101 + 4 * n, clamp32(totals.dayMinutes[n]));
  for (std::size_t n = 0; n < 53; ++n) {
    EncodeI32(record, 129 + 4 * n, clamp32(totals.weekMinutes[n]));
  }
  EncodeI32(record, 341, clamp32(totals.remoteCalls));
  EncodeI16(record, 345, days);  // days active
  return WriteWhole(path, record);
}

Status WriteAkas(const std::filesystem::path& path) {
  constexpr std::array<std::array<std::int16_t, 4>, 3> kAddresses = {{
      {1, 902, 142, 0},
      {21, 4, 142, 0},
      {1, 902, 142, 1},
  }};
  std::array<std::uint8_t, kAkaRecordSize * kAddresses.size()> bytes{};
  for (std::size_t i = 0; i < kAddresses.size(); ++i) {
    for (std::size_t k = 0; k < 4; ++k)
      EncodeI16(bytes, i * kAkaRecordSize + 2 * k, kAddresses[i][k]);
  }
  return WriteWhole(path, bytes);
}

// FGROUPS.PB and MGROUPS.PB share ProBoard's 100-byte group record: name[80],
// level, flags, flags not wanted, spare. The last `restrictedLast` groups are
// for the staff.
Status WriteGroups(const std::filesystem::path& path, std::span<const std::string_view> names,
                   std::size_t restrictedLast) {
  std::vector<std::uint8_t> bytes(kGroupRecordSize * names.size(), 0);
  for (std::size_t i = 0; i < names.size(); ++i) {
    MutableBytes record(bytes.data() + i * kGroupRecordSize, kGroupRecordSize);
    EncodeFixedBytes(record, 0, 80, names[i]);
    const bool staffOnly = i + restrictedLast >= names.size();
    EncodeU16(record, 80, staffOnly ? kStaffLevel : kNewLevel);
  }
  return WriteWhole(path, bytes);
}

// FILECFG.PRO: one 266-byte record per file area; a deleted area stays as an
// all-zero record.
Status WriteFileAreas(const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes(kFileAreaRecordSize * kFileAreas.size(), 0);
  for (std::size_t i = 0; i < kFileAreas.size(); ++i) {
    const FileArea& area = kFileAreas[i];
    if (area.name.empty()) continue;
    MutableBytes record(bytes.data() + i * kFileAreaRecordSize, kFileAreaRecordSize);
    const std::string dir = "D:\\BBS\\FILES\\" + std::string(area.dir) + "\\";
    EncodeFixedBytes(record, 0, 80, area.name);
    EncodeFixedBytes(record, 80, 80, dir + "FILES.BBS");
    EncodeFixedBytes(record, 160, 80, dir);
    EncodeU16(record, 240, area.dir == "UPLOADS" ? kValidatedLevel : kNewLevel);
  }
  return WriteWhole(path, bytes);
}

// FILESIDX.PB: 13-byte DOS file name and the 1-based area number per file.
Status WriteFileIndex(const std::filesystem::path& path, std::int64_t files, Random& random) {
  RecordSink sink;
  if (Status status = sink.Open(path); !status.ok()) return status;
  std::uint32_t totalWeight = 0;
  for (const FileArea& area : kFileAreas) totalWeight += area.weight;
  constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::array<std::uint8_t, kFileIndexRecordSize> record{};
  std::int64_t written = 0;
  for (std::size_t a = 0; a < kFileAreas.size(); ++a) {
    // Each area gets its share; the last named area takes the rest.
    std::int64_t count = files * kFileAreas[a].weight / totalWeight;
    if (a + 2 >= kFileAreas.size()) count = files - written;
    if (kFileAreas[a].weight == 0) count = 0;
    for (std::int64_t i = 0; i < count; ++i) {
      std::string name(kFileStems[random.Below(kFileStems.size())]);
      const std::size_t extra = 2 + random.Below(4);
      for (std::size_t k = 0; k < extra; ++k) name += kLetters[random.Below(kLetters.size())];
      name += kFileExtensions[random.Below(kFileExtensions.size())];
      EncodeFixedBytes(record, 0, 13, name);
      EncodeU16(record, 13, static_cast<std::uint16_t>(a + 1));
      sink.Append(record);
    }
    written += count;
  }
  return sink.Close();
}

// MSGAREAS.PB: 300-byte records, the area number then its name; a deleted
// area keeps its number with an empty name.
Status WriteMessageAreas(const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes(kMessageAreaRecordSize * kMessageAreas.size(), 0);
  for (std::size_t i = 0; i < kMessageAreas.size(); ++i) {
    MutableBytes record(bytes.data() + i * kMessageAreaRecordSize, kMessageAreaRecordSize);
    EncodeU16(record, 0, static_cast<std::uint16_t>(i + 1));
    EncodeFixedBytes(record, 2, 80, kMessageAreas[i]);
  }
  return WriteWhole(path, bytes);
}

}  // namespace korvan::demo
