#pragma once
// Pieces shared by the parts of the demo BBS generator: the random source,
// the buffered record writer, the generated user and the record encoders.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/coding.h"
#include "base/status.h"
#include "demo_bbs.h"

namespace korvan::demo {

// xoshiro256** seeded through splitmix64: fast, and the same numbers on every
// host (the standard library's distributions are not portable, so the few
// shapes needed are made here).
class Random {
 public:
  explicit Random(std::uint64_t seed);
  std::uint64_t Next();
  // Uniform in [0, 1).
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  // Uniform in (0, 1], safe for log().
  double UniformOpen() { return 1.0 - Uniform(); }
  // Uniform in 0..n-1 (n > 0).
  std::uint64_t Below(std::uint64_t n) { return Next() % n; }
  bool Chance(double p) { return Uniform() < p; }
  double Normal();
  double LogNormal(double median, double sigma) { return median * std::exp(sigma * Normal()); }
  // Poisson for small means (the count of files or messages of one call).
  std::uint32_t Poisson(double mean);

 private:
  std::array<std::uint64_t, 4> state_{};
};

// Writes whole records to a file through a large buffer.
class RecordSink {
 public:
  RecordSink() = default;
  RecordSink(const RecordSink&) = delete;
  RecordSink& operator=(const RecordSink&) = delete;
  ~RecordSink();

  Status Open(const std::filesystem::path& path);
  void Append(Bytes record);
  void AppendText(std::string_view text);
  // Flushes and closes; reports any failed write since Open.
  Status Close();

 private:
  void Flush();

  std::FILE* file_ = nullptr;
  std::filesystem::path path_;
  std::vector<std::uint8_t> buffer_;
  bool failed_ = false;
};

enum class Role : std::uint8_t { kSysop, kStaff, kRegular, kTourist };

struct DemoUser {
  std::string name;
  std::string handle;
  Role role = Role::kRegular;
  std::uint16_t place = 0;  // index in kPlaces
  std::uint8_t speed = 0;   // index in kSpeeds of the usual connection
  std::uint16_t security = 0;
  std::int32_t firstDay = 0;       // days since 1970-01-01
  std::int32_t lastActiveDay = 0;  // the last day the user may call
  double weight = 0;               // share of the calls while active
  double downloadRate = 0;         // files per call
  double uploadRate = 0;
  double messageRate = 0;
  double fileKb = 0;  // typical file size
  CivilDate birth;
  std::uint8_t sex = 0;  // 1 male, 2 female, 0 not told
  bool avatar = false;
  std::uint16_t streetNumber = 0;  // 0: no street address given
  std::uint16_t street = 0;
  std::uint16_t phoneNumber = 0;  // last four digits
  std::uint32_t passwordCrc = 0;

  // Counters: the call log's share is added while the log is written, the
  // time before the log afterwards.
  std::uint32_t calls = 0;
  std::uint32_t logCalls = 0;
  std::uint32_t downloads = 0;
  std::uint32_t uploads = 0;
  std::uint32_t downloadKb = 0;
  std::uint32_t uploadKb = 0;
  std::uint32_t messages = 0;
  std::uint32_t minutes = 0;
  std::uint32_t todayKb = 0;
  std::uint32_t todayMinutes = 0;
  std::int32_t lastCallDay = -1;    // -1: not in the call log
  std::int32_t lastCallSecond = 0;  // login second of the day
};

// Time log totals in ProBoard's slots: hour slot 1 is 00:00-00:59, weekday
// slot 1 is Monday, week slot 1 holds week 53 and slot n week n-1.
struct TimeLogTotals {
  std::array<std::int64_t, 24> hourMinutes{};
  std::array<std::int64_t, 7> dayMinutes{};
  std::array<std::int64_t, 53> weekMinutes{};
  std::int64_t remoteCalls = 0;
  std::int32_t daysLogged = 0;
};

inline constexpr std::size_t kUserRecordSize = 1016;
inline constexpr std::size_t kUserExtRecordSize = 711;
inline constexpr std::size_t kCallRecordSize = 200;
inline constexpr std::size_t kConfigRecordSize = 2000;
inline constexpr std::size_t kLimitsRecordSize = 28;
inline constexpr std::size_t kTimeLogRecordSize = 447;
inline constexpr std::size_t kAkaRecordSize = 8;
inline constexpr std::size_t kGroupRecordSize = 100;
inline constexpr std::size_t kFileAreaRecordSize = 266;
inline constexpr std::size_t kFileIndexRecordSize = 15;
inline constexpr std::size_t kMessageAreaRecordSize = 300;

inline constexpr std::string_view kBbsName = "Tidewater Junction BBS";
inline constexpr std::string_view kSysopName = "Tobias Quennell";
inline constexpr std::string_view kUserFileDir = "D:\\BBS\\MSGBASE\\";

// "City, ST" in North America, "City, Country" elsewhere, cut to 25.
std::string LocationText(std::uint16_t place);
std::string PhoneText(const DemoUser& user);

void EncodeUserRecord(const DemoUser& user, std::uint32_t recordNumber, std::int32_t today,
                      MutableBytes record);
void EncodeUserExtRecord(const DemoUser& user, MutableBytes record);

struct CallRecord {
  CivilDate date;
  int loginSecond = 0;
  int logoutSecond = 0;  // second of the day, may be earlier than the login
  std::uint32_t speed = 0;
  std::uint16_t node = 0;
  std::uint32_t kbDown = 0;
  std::uint32_t kbUp = 0;
  std::uint16_t yells = 0;
  std::uint16_t level = 0;
};
void EncodeCallRecord(const CallRecord& call, const DemoUser& user, MutableBytes record);

// The small system files, written whole.
Status WriteConfig(const std::filesystem::path& path, int nodes);
Status WriteLimits(const std::filesystem::path& path);
Status WriteTimeLog(const std::filesystem::path& path, const TimeLogTotals& totals,
                    const CivilDate& today);
Status WriteAkas(const std::filesystem::path& path);
Status WriteGroups(const std::filesystem::path& path, std::span<const std::string_view> names,
                   std::size_t restrictedLast);
Status WriteFileAreas(const std::filesystem::path& path);
Status WriteFileIndex(const std::filesystem::path& path, std::int64_t files, Random& random);
Status WriteMessageAreas(const std::filesystem::path& path);

}  // namespace korvan::demo
