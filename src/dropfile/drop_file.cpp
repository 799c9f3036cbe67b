#include "dropfile/drop_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/coding.h"
#include "host/file_io.h"
#include "host/platform.h"
#include "text/text.h"

namespace korvan::doorkit {
namespace {

// No drop-file line the kit reads is longer than this; the rest of an
// overlong line is ignored.
constexpr std::size_t kMaxLineLength = 255;
// A drop file is a few hundred bytes; nothing beyond this is read.
constexpr std::size_t kMaxDropFileBytes = 64 * 1024;

// The lines of a text drop file: split at LF, one trailing CR dropped, each
// cut to kMaxLineLength. A last line without a line end counts.
class Lines {
 public:
  explicit Lines(std::string_view bytes) {
    std::size_t start = 0;
    while (start < bytes.size()) {
      std::size_t end = bytes.find('\n', start);
      std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
      if (end == std::string_view::npos) end = bytes.size();
      std::string_view line = bytes.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines_.emplace_back(line.substr(0, kMaxLineLength));
      start = next;
    }
  }

  // Line n counted from 1; empty when the file has fewer lines.
  std::string_view operator[](std::size_t n) const {
    return n >= 1 && n <= lines_.size() ? std::string_view(lines_[n - 1]) : std::string_view();
  }

 private:
  std::vector<std::string> lines_;
};

// The number at the start of a line: blanks, an optional sign, digits; junk
// after the digits is ignored. nullopt without digits. Saturates at the
// limits of a long.
std::optional<long> LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    int digit = text[i] - '0';
    if (value > (LONG_MAX - digit) / 10) {
      value = LONG_MAX;
      continue;
    }
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

long Clamp(long value, long low, long high) { return std::min(std::max(value, low), high); }

std::optional<int> MinutesFrom(std::string_view line) {
  auto value = LeadingNumber(line);
  if (!value) return std::nullopt;
  return static_cast<int>(Clamp(*value, 0, kMaxMinutesLeft));
}

std::int32_t CounterFrom(std::string_view line) {
  return static_cast<std::int32_t>(Clamp(LeadingNumber(line).value_or(0), 0, INT32_MAX));
}

std::string NameFrom(std::string_view text) { return Cut(Trim(text), kCallerNameLength); }

// A number narrowed to an int with a clamp; `fallback` without digits.
int IntFrom(std::string_view line, int fallback) {
  auto value = LeadingNumber(line);
  return value ? static_cast<int>(Clamp(*value, INT_MIN, INT_MAX)) : fallback;
}

int ScreenLength(std::optional<long> value) {
  if (!value || *value < 5 || *value > 255) return kDefaultScreenLength;
  return static_cast<int>(*value);
}

int ScreenLengthFrom(std::string_view line) { return ScreenLength(LeadingNumber(line)); }

// The offsets of the two EXITINFO.BBS forms: the caller's user record from
// offset 241 (name, flags, counters, screen length) and, after it, the
// caller's time limit for this call in minutes.
struct ExitInfoLayout {
  std::size_t name;
  std::size_t ansiByte;    // ANSI is bit 0x08 of this byte
  std::size_t avatarByte;  // AVATAR is bit 0x02 of this byte
  std::size_t messages;    // 16 bits in both forms
  std::size_t calls, uploads, downloads, uploadKB, downloadKB;
  bool wideCounters;         // 32-bit signed counters, else 16-bit unsigned
  std::size_t screenLength;  // 16 bits
  std::size_t timeLimit;     // 16 bits, minutes
};

constexpr ExitInfoLayout kExitInfoLayout{241, 675, 676, 689,  697, 701,
                                         705, 709, 713, true, 723, 1293};
constexpr ExitInfoLayout kExitInfoOldLayout{241, 360, 392, 369,   375, 377,
                                            379, 381, 383, false, 389, 435};

std::int32_t ExitInfoCounter(Bytes b, std::size_t at, bool wide) {
  if (!wide) return DecodeU16(b, at);  // ProBoard counts past 32767 in these
  std::int32_t value = DecodeI32(b, at);
  return value < 0 ? 0 : value;
}

bool IsDirectory(const std::string& path) {
  FileInfo info;
  return InfoOfPath(path, true, info).ok() && info.directory;
}

// The directory's entries whose names satisfy `match`.
template <typename Match>
std::vector<std::string> EntriesMatching(const std::string& directory, Match match) {
  std::vector<std::string> names;
  for (std::string& name : DirectoryEntries(directory)) {
    if (match(std::string_view(name))) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The format of a drop file by its file name (the last path component),
// compared case-insensitively; DORINFOn.DEF for any n of one or more
// characters. nullopt for any other name.
std::optional<DropFormat> DropFormatFromName(std::string_view fileName) {
  std::string name = UpperCase(BaseNameOf(fileName));
  if (name == "DOOR32.SYS") return DropFormat::kDoor32;
  if (name == "EXITINFO.BBS") return DropFormat::kExitInfo;
  if (name == "DOOR.SYS") return DropFormat::kDoorSys;
  constexpr std::string_view kPrefix = "DORINFO";
  constexpr std::string_view kSuffix = ".DEF";
  if (name.size() > kPrefix.size() + kSuffix.size() && name.starts_with(kPrefix) &&
      name.ends_with(kSuffix)) {
    std::string_view n = std::string_view(name).substr(
        kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    // The node part is a number or a letter or two (DORINFOA.DEF); never a
    // dot or a blank.
    bool plain = std::all_of(n.begin(), n.end(), [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
    });
    if (plain) return DropFormat::kDorInfo;
  }
  return std::nullopt;
}

// "COM0", "COM0:" or "COM0:STDIO": the BBS's own console.
bool IsLocalPort(std::string_view line) {
  std::string port = UpperCase(Trim(line));
  return port.rfind("COM0", 0) == 0;
}

// Line 4 of DOOR32.SYS names the BBS package that wrote it ("WWIV 5.9.0.3999",
// "Mystic 1.12 A47"); two of them write lines 1, 2 and 9 their own way.
bool WrittenByWwiv(std::string_view bbsLine) { return bbsLine.starts_with("WWIV"); }
bool WrittenByMystic(std::string_view bbsLine) {
  constexpr std::string_view kMystic = "Mystic ";
  return bbsLine.starts_with(kMystic) && bbsLine.size() > kMystic.size() &&
         bbsLine[kMystic.size()] >= '0' && bbsLine[kMystic.size()] <= '9';
}

DropInfo ParseDoor32Sys(std::string_view bytes) {
  Lines lines(bytes);
  DropInfo info;
  info.format = DropFormat::kDoor32;
  info.commType = IntFrom(lines[1], 0);
  info.commHandle = LeadingNumber(lines[2]).value_or(-1);
  const std::string_view bbs = lines[4];
  if (WrittenByWwiv(bbs)) {
    // WWIV writes comm type 0 and handle 0 for every caller, and the time
    // left in seconds.
    info.localLine = false;
    if (auto seconds = LeadingNumber(lines[9])) {
      info.minutesLeft = static_cast<int>(Clamp(*seconds, 0, kMaxMinutesLeft * 60L) / 60);
    }
  } else {
    // Mystic writes comm type 2 with handle -1 for the sysop at its console.
    info.localLine = (info.commType == 0 && info.commHandle == 0) ||
                     (WrittenByMystic(bbs) && info.commType == 2 && info.commHandle == -1);
    info.minutesLeft = MinutesFrom(lines[9]);
  }
  info.callerName = NameFrom(lines[6]);
  switch (IntFrom(lines[10], 0)) {
    case 1:
    case 3:  // RIP
    case 4:  // Max Graphics
      info.ansiFlag = true;
      break;
    case 2:
      info.ansiFlag = true;
      info.avatarFlag = true;
      break;
    default:
      break;
  }
  return info;
}

DropInfo ParseDoorSys(std::string_view bytes) {
  Lines lines(bytes);
  DropInfo info;
  info.format = DropFormat::kDoorSys;
  info.hasCounters = true;
  info.localLine = IsLocalPort(lines[1]);
  info.callerName = NameFrom(lines[10]);
  info.callerCounters.calls = CounterFrom(lines[16]);
  info.minutesLeft = MinutesFrom(lines[19]);
  info.ansiFlag = UpperCase(Trim(lines[20])) == "GR";
  info.screenLength = ScreenLengthFrom(lines[21]);
  info.callerCounters.uploads = CounterFrom(lines[28]);
  info.callerCounters.downloads = CounterFrom(lines[29]);
  info.callerCounters.uploadKB = CounterFrom(lines[48]);
  info.callerCounters.downloadKB = CounterFrom(lines[49]);
  info.callerCounters.messagesPosted =
      static_cast<std::uint16_t>(Clamp(LeadingNumber(lines[52]).value_or(0), 0, UINT16_MAX));
  return info;
}

DropInfo ParseDorInfo(std::string_view bytes) {
  Lines lines(bytes);
  DropInfo info;
  info.format = DropFormat::kDorInfo;
  info.localLine = IsLocalPort(lines[4]);
  // An underscore stands for a blank inside a name part ("VAN_DER_BERG").
  std::string name = Trim(lines[7]) + " " + Trim(lines[8]);
  std::replace(name.begin(), name.end(), '_', ' ');
  info.callerName = NameFrom(name);
  // 1 ANSI; 2 ANSI as well (RBBS's "ANSI colour", which ENiGMA writes for
  // every caller); 3 ANSI and AVATAR (ProBoard's 1 for ANSI plus 2 for
  // AVATAR). ProBoard's 2, AVATAR alone, is read as ANSI: for such a caller
  // EXITINFO.BBS, which ProBoard writes beside it, has the AVATAR flag.
  int graphics = IntFrom(lines[10], 0);
  if (graphics >= 1 && graphics <= 3) {
    info.ansiFlag = true;
    info.avatarFlag = graphics == 3;
  }
  info.minutesLeft = MinutesFrom(lines[12]);
  return info;
}

// Damaged when the file is shorter than the older form.
Status ParseExitInfo(std::string_view bytes, DropInfo& info) {
  if (bytes.size() < kExitInfoOldSize) {
    return Status::Damaged("EXITINFO.BBS holds " + std::to_string(bytes.size()) +
                           " bytes, fewer than the " + std::to_string(kExitInfoOldSize) +
                           " of its shorter form");
  }
  const ExitInfoLayout& at = bytes.size() >= kExitInfoSize ? kExitInfoLayout : kExitInfoOldLayout;
  Bytes b(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  info.format = DropFormat::kExitInfo;
  info.hasCounters = true;
  info.localLine = DecodeU16(b, kExitInfoBaud) == 0;
  info.callerName = DecodePascal(b, at.name, kCallerNameLength);
  info.ansiFlag = (DecodeU8(b, at.ansiByte) & 0x08) != 0;
  info.avatarFlag = (DecodeU8(b, at.avatarByte) & 0x02) != 0;
  info.callerCounters.messagesPosted = DecodeU16(b, at.messages);
  info.callerCounters.calls = ExitInfoCounter(b, at.calls, at.wideCounters);
  info.callerCounters.uploads = ExitInfoCounter(b, at.uploads, at.wideCounters);
  info.callerCounters.downloads = ExitInfoCounter(b, at.downloads, at.wideCounters);
  info.callerCounters.uploadKB = ExitInfoCounter(b, at.uploadKB, at.wideCounters);
  info.callerCounters.downloadKB = ExitInfoCounter(b, at.downloadKB, at.wideCounters);
  info.screenLength = ScreenLength(DecodeU16(b, at.screenLength));
  // A time limit of 0 is one the writer did not fill in.
  const std::uint16_t minutes = DecodeU16(b, at.timeLimit);
  info.minutesLeft.reset();
  if (minutes != 0) info.minutesLeft = static_cast<int>(Clamp(minutes, 0, kMaxMinutesLeft));
  return Status::Ok();
}

bool IsFirstDorInfo(std::string_view name) { return UpperCase(name) == "DORINFO1.DEF"; }

// The most recently written DORINFOn.DEF in `directory` (but DORINFO1.DEF
// when `otherThanFirst`); nullopt when there is none.
std::optional<std::string> NewestDorInfo(const std::string& directory, bool otherThanFirst) {
  auto names = EntriesMatching(directory, [otherThanFirst](std::string_view name) {
    return DropFormatFromName(name) == DropFormat::kDorInfo &&
           !(otherThanFirst && IsFirstDorInfo(name));
  });
  std::optional<std::string> newest;
  long long newestTime = LLONG_MIN;
  for (const std::string& name : names) {
    FileInfo info;
    std::string path = JoinHost(directory, name);
    if (!InfoOfPath(path, true, info).ok() || !info.regular) continue;
    long long time = info.modifiedNs;
    if (time > newestTime) {
      newestTime = time;
      newest = path;
    }
  }
  return newest;
}

// The minutes left from the newest DORINFOn.DEF in `directory`, if any.
std::optional<int> MinutesFromDorInfoBeside(const std::string& directory) {
  std::optional<std::string> newest = NewestDorInfo(directory, false);
  if (!newest) return std::nullopt;
  std::string contents;
  if (!ReadRegularFile(*newest, kMaxDropFileBytes, contents).ok()) return std::nullopt;
  return ParseDorInfo(contents).minutesLeft;
}

// The names the search looks for, in this order; after them, any other
// DORINFOx.DEF (the newest).
constexpr std::array<std::string_view, 4> kSearchOrder = {"DOOR32.SYS", "EXITINFO.BBS", "DOOR.SYS",
                                                          "DORINFO1.DEF"};
constexpr std::size_t kAfterExitInfo = 2;

// The drop files of the search in `directory` that exist, from position
// `from` of kSearchOrder on.
std::vector<std::string> SearchIn(const std::string& directory, std::size_t from) {
  std::vector<std::string> found;
  for (std::size_t i = from; i < kSearchOrder.size(); ++i) {
    std::string path = MatchCaseInsensitive(JoinHost(directory, kSearchOrder[i]));
    FileInfo entry;
    if (InfoOfPath(path, true, entry).ok() && !entry.directory) found.push_back(path);
  }
  if (auto other = NewestDorInfo(directory, true)) found.push_back(*other);
  return found;
}

// Reads and parses the drop file at `path`. `tooShort` tells an EXITINFO.BBS
// too short for either of its forms, after which a search goes on.
Status ReadOne(const std::string& path, DropInfo& info, bool& tooShort) {
  tooShort = false;
  const std::string name = ShownFileName(path);
  if (IsDirectory(path)) {
    return Status::NotFound("Cannot read the drop file " + path + ": a directory")
        .ShownAs("Cannot read the drop file " + name + ": a directory");
  }
  std::string contents;
  Status read = ReadRegularFile(path, kMaxDropFileBytes, contents);
  if (!read.ok()) {
    // ReadRegularFile names the file itself; keep one line.
    std::string why = "Cannot read the drop file: " + read.message();
    std::string shown = "Cannot read the drop file: " + read.shownMessage();
    Status failed =
        read.IsNotFound() ? Status::NotFound(why) : Status::IoError(read.errorNumber(), why);
    return std::move(failed).ShownAs(shown);
  }
  DropInfo parsed;
  parsed.path = path;
  DropFormat format = *DropFormatFromName(path);
  Status status = ParseDropFile(format, contents, parsed);
  if (!status.ok()) {
    tooShort = format == DropFormat::kExitInfo && contents.size() < kExitInfoOldSize;
    return Status::Damaged("Cannot use the drop file " + path + ": " + status.message())
        .ShownAs("Cannot use the drop file " + name + ": " + status.message());
  }
  if (format == DropFormat::kExitInfo && !parsed.minutesLeft)
    parsed.minutesLeft = MinutesFromDorInfoBeside(DirectoryOf(path));
  info = parsed;
  return Status::Ok();
}

// Reads the first of `candidates` that serves; an EXITINFO.BBS too short for
// either form is passed over. `skipped` is the failure of such a file met
// before (ok when none was); it is the result when nothing else serves.
Status ReadFirst(const std::vector<std::string>& candidates, Status skipped, DropInfo& info) {
  for (const std::string& path : candidates) {
    bool tooShort = false;
    Status status = ReadOne(path, info, tooShort);
    if (!tooShort) return status;
    if (skipped.ok()) skipped = std::move(status);
  }
  return skipped;
}

}  // namespace

Status ParseDropFile(DropFormat format, std::string_view bytes, DropInfo& info) {
  std::string path = info.path;
  Status status = Status::Ok();
  switch (format) {
    case DropFormat::kDoor32:
      info = ParseDoor32Sys(bytes);
      break;
    case DropFormat::kDoorSys:
      info = ParseDoorSys(bytes);
      break;
    case DropFormat::kDorInfo:
      info = ParseDorInfo(bytes);
      break;
    case DropFormat::kExitInfo: {
      DropInfo parsed;
      status = ParseExitInfo(bytes, parsed);
      if (status.ok()) info = parsed;
      break;
    }
  }
  info.path = path;
  return status;
}

Status ReadDropFile(const EnvLookup& env, const std::string& directory, DropInfo& info) {
  std::optional<std::string> named = env ? env("KORVAN_DROPFILE") : std::nullopt;
  if (named && !named->empty()) {
    if (!DropFormatFromName(*named)) {
      const std::string tail =
          " named by KORVAN_DROPFILE is not DOOR32.SYS, EXITINFO.BBS, DOOR.SYS or DORINFOn.DEF";
      return Status::NotFound("The drop file " + *named + tail)
          .ShownAs("The drop file " + ShownFileName(*named) + tail);
    }
    // The directories of the path may differ in case as well.
    std::string path = MatchCaseInsensitive(*named);
    bool tooShort = false;
    Status status = ReadOne(path, info, tooShort);
    if (!tooShort) return status;
    // An EXITINFO.BBS in a form KORVAN does not read: the drop files after
    // it in the search order, in its directory.
    return ReadFirst(SearchIn(DirectoryOf(path), kAfterExitInfo), std::move(status), info);
  }
  std::vector<std::string> candidates = SearchIn(directory, 0);
  if (candidates.empty()) {
    const std::string what =
        "No drop file: KORVAN_DROPFILE is not set and none of DOOR32.SYS, EXITINFO.BBS, "
        "DOOR.SYS, DORINFO1.DEF, DORINFOx.DEF is in ";
    if (directory.empty()) return Status::NotFound(what + "the current directory");
    return Status::NotFound(what + directory).ShownAs(what + "the node directory");
  }
  return ReadFirst(candidates, Status::Ok(), info);
}

}  // namespace korvan::doorkit
