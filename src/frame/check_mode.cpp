// CHECK: the set-up as a sysop needs it to be, read without writing a byte
// (no lock file either: the snapshot's files are looked at, not loaded).

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/exclusion.h"
#include "base/version.h"
#include "calendar/date_time.h"
#include "export/export.h"
#include "frame/config_file.h"
#include "frame/messages.h"
#include "frame/run_modes.h"
#include "host/file_io.h"
#include "host/platform.h"
#include "proboard/proboard_file.h"
#include "proboard/user_dates.h"
#include "screens/screen_table.h"
#include "session/screen_file.h"
#include "store/snapshot.h"
#include "store/snapshot_records.h"
#include "text/text.h"

namespace korvan {
namespace {

// Runs the checks one after another and writes each result at once as an ok, note or problem line;
// only problems are counted, and that count decides the closing line and the exit code. The checks
// share the Program: the configuration check fills the settings that the export check reads later,
// and the ProBoard check fills the system configuration that leads to the user files. Readers that
// report through sysop lines get a copy of the run whose lines are caught in a buffer, so that
// what they say comes out as findings. When KORVAN's directory does not exist, the checks that
// look into it are left out.
constexpr std::array<std::string_view, 2> kScreenExtensions = {".ANS", ".AVT"};
// A snapshot older than this is worth a word: the nightly MAINT may not run.
constexpr int kStaleSnapshotDays = 2;
// The missing screen files named in full; of more, the count.
constexpr std::size_t kNamesShown = 8;

// What CHECK found, written line by line as it is found.
class Findings {
 public:
  explicit Findings(doorkit::Terminal& terminal) : terminal_(terminal) {}

  void Ok(std::string_view what) { Line("ok      ", what); }
  void Note(std::string_view what) { Line("note    ", what); }
  void Problem(std::string_view what) {
    ++problems_;
    Line("problem ", what);
  }
  int problems() const { return problems_; }

 private:
  // The three tags are padded to the same eight characters, so the texts line up. The text goes
  // out through WriteData because it can hold names and lines taken from files.
  void Line(std::string_view tag, std::string_view what) {
    terminal_.WriteData(std::string(tag) + std::string(what));
    terminal_.LineEnd();
  }

  doorkit::Terminal& terminal_;
  int problems_ = 0;
};

// The lines a reader writes for the sysop, kept to be said as findings.
class SysopLines {
 public:
  // `run` as the reader is to see it: its lines come here.
  explicit SysopLines(const RunContext& run) : run_(run) {
    // Both pointers lead into this object's own stream, so the object must stay where it was
    // built. Only the copy of the run is redirected; the caller's run keeps its own pointers, and
    // a change made to it later does not reach this copy.
    run_.diagnostics = run_.alerts = &stream_;
  }
  const RunContext& run() const { return run_; }
  // The lines so far, without "KORVAN: ", and forgets them.
  std::vector<std::string> Take() {
    std::vector<std::string> lines;
    std::istringstream in(stream_.str());
    // A last line without a line end is still taken, and an empty stream gives an empty vector,
    // which the callers read as "nothing was said".
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with(RunContext::kSysopLinePrefix)) {
        line.erase(0, RunContext::kSysopLinePrefix.size());
      }
      lines.push_back(line);
    }
    stream_.str("");
    return lines;
  }

 private:
  RunContext run_;
  std::ostringstream stream_;
};

// The separator goes in only once something has been joined: "A" and "B" with ", " give "A, B",
// and no parts give an empty string.
std::string Join(const std::vector<std::string>& parts, std::string_view between) {
  std::string joined;
  for (const std::string& part : parts)
    joined += (joined.empty() ? "" : std::string(between)) + part;
  return joined;
}

// An empty path counts as no file, without asking the system. Callers can therefore pass on the
// result of ForReading unchecked.
bool IsRegularFile(const std::string& path) {
  doorkit::FileInfo info;
  return !path.empty() && doorkit::InfoOfPath(path, true, info).ok() && info.regular;
}

bool IsDirectory(const std::string& path) {
  doorkit::FileInfo info;
  return !path.empty() && doorkit::InfoOfPath(path, true, info).ok() && info.directory;
}

// KORVAN's directory: there, and writable for MAINT, EXCLUDE and a caller's
// fresh analysis. False when it is not there.
bool CheckHome(const RunContext& run, Findings& found) {
  // A KORVAN_HOME that is set but empty counts like one that is not set, and the finding then
  // names the program's directory.
  const bool fromEnvironment = !run.env("KORVAN_HOME").value_or("").empty();
  const std::string what = "KORVAN's directory " + run.programDir +
                           (fromEnvironment ? " (KORVAN_HOME)" : " (the program's directory)");
  if (!IsDirectory(run.programDir)) {
    found.Problem(what + " does not exist");
    return false;
  }
  if (!doorkit::MayWriteIn(run.programDir)) {
    found.Problem(what +
                  " is not writable for this user: MAINT, EXCLUDE and a caller's Y cannot save "
                  "there (give the BBS user a directory of its own in KORVAN_HOME)");
  } else {
    found.Ok(what);
  }
  // A directory that cannot be written to still returns true: the later checks only read, so they
  // can go on.
  return true;
}

// A colour of the figures that the background hides.
void CheckColour(std::string_view key, std::uint8_t colour, const Settings& settings,
                 Findings& found) {
  // Only the low four bits of the figure's colour and the low three of the background count.
  // TEXTCOLOR 7 on BACKGROUNDCOLOR 15 is a clash, as 15 % 8 is 7; TEXTCOLOR 15 on BACKGROUNDCOLOR
  // 7 is none, as 15 % 16 stays 15.
  if (colour % 16 != settings.backgroundColor % 8) return;
  found.Problem(std::string(key) + " " + std::to_string(colour) + " and BACKGROUNDCOLOR " +
                std::to_string(settings.backgroundColor) +
                " are one colour: those figures cannot be seen" +
                (colour == 0 ? " (a colour not set is 0, black)" : ""));
}

// KORVAN.CFG as the modes read it, and what its settings would do.
void CheckConfig(Program& program, Findings& found) {
  const RunContext& run = program.run;
  const std::string path = ConfigFilePath(run);
  doorkit::FileInfo info;
  if (path.empty() || !doorkit::InfoOfPath(path, true, info).ok()) {
    found.Problem("KORVAN.CFG: none in " + run.programDir +
                  ": every setting is 0, the figures black on black (start from "
                  "KORVAN.CFG.sample)");
    return;
  }
  SysopLines lines(run);
  doorkit::StringSink screen;
  // ReadConfigFile writes its screen lines only to a terminal that is not plain. With this one
  // each fault arrives once, through the caught alerts, and the sink stays empty.
  doorkit::Terminal terminal(screen, doorkit::Emulation::kPlain);
  // This must come before the export check, which reads EXPORTDIR from the same settings.
  const ConfigOutcome outcome = ReadConfigFile(lines.run(), program.settings, terminal);
  std::vector<std::string> said = lines.Take();
  // A malformed file is reported in several lines that belong together. When there are three, the
  // middle one is joined to the path as a single problem; with any other number each line becomes
  // a problem of its own, so nothing is lost.
  if (outcome == ConfigOutcome::kMalformed && said.size() == 3) {
    found.Problem(path + ": " + said[1] + " (MAINT, EXCLUDE and EXPORT stop at it)");
  } else {
    for (const std::string& line : said) found.Problem(line);
  }
  // The settings are not worth judging here. A malformed file ends the reading before the numeric
  // keys are stored, and an unreadable one leaves them all 0, which would only add false colour
  // problems. After an unknown key the checks go on with what stood above it.
  if (outcome == ConfigOutcome::kMalformed || outcome == ConfigOutcome::kUnreadable) return;
  if (said.empty()) found.Ok("KORVAN.CFG: " + path);

  const Settings& settings = program.settings;
  CheckColour("TEXTCOLOR", settings.textColor, settings, found);
  CheckColour("BESTVALUECOLOR", settings.bestValueColor, settings, found);
  CheckColour("LOWVALUECOLOR", settings.lowValueColor, settings, found);
  // A key that is left out or is no number also arrives here as 0, so this note covers more than a
  // 0 written by the sysop.
  if (settings.excludeSecurity <= 0) {
    found.Note("EXCLUDESECURITY is " + std::to_string(settings.excludeSecurity) +
               ": korvan EXCLUDE would list every user");
  }
  const std::uint16_t thisYear = run.runDate.year;
  // 0 stands for a YEAR that was not given, and then there is nothing to compare with the clock.
  if (settings.yearSetting != 0) {
    const std::int32_t year = 1900 + YearSettingSince1900(settings.yearSetting, thisYear);
    if (year != thisYear) {
      found.Note("YEAR=" + std::to_string(settings.yearSetting) + " is " + std::to_string(year) +
                 ", the clock says " + std::to_string(thisYear) +
                 ": new users and ages count from " + std::to_string(year) +
                 " (without YEAR, from the current year)");
    }
  }
  if (settings.enabledKeys.empty()) {
    found.Note("ENABLE is empty: callers can only leave the menu (Q)");
  }
  // The index ties the key's letter to its setting: kSysopScreenKeys[i] names the key whose value
  // is in sysopScreen[i].
  for (std::size_t i = 0; i < kSysopScreenKeys.size(); ++i) {
    const std::string& name = settings.sysopScreen[i];
    if (name.empty()) continue;
    const std::string key = "SYSOPDEFINED" + std::string(1, kSysopScreenKeys[i]);
    std::vector<std::string> missing;
    for (std::string_view extension : kScreenExtensions) {
      const std::string file = doorkit::ScreenFileName(name, extension);
      // Both extensions can lead to the same file name; the search in the list keeps such a file
      // from being named twice.
      if (!IsRegularFile(run.paths.ForReading(file)) &&
          std::find(missing.begin(), missing.end(), file) == missing.end()) {
        missing.push_back(file);
      }
    }
    const std::string hint = run.paths.OwnDriveHint(name);
    if (missing.empty()) {
      found.Ok(key + ": " + name);
    } else {
      found.Problem(key + ": " + Join(missing, ", ") + " not found" +
                    (hint.empty() ? "" : " (" + hint + ")"));
    }
  }
}

// A ProBoard file as its reader opens it: its records, or why not.
struct ProBoardFile {
  std::string dosPath;
  std::size_t recordSize;
  bool required;  // the run cannot go without it
};

void CheckProBoardFile(const RunContext& run, const ProBoardFile& file, Findings& found) {
  // The copy of the run is made anew for each file, so the lines taken below belong to this file
  // alone.
  SysopLines lines(run);
  doorkit::RecordReader reader;
  const Status opened =
      OpenProBoardFile(lines.run(), file.dosPath, file.recordSize, reader, file.required);
  const std::string name = doorkit::ShownFileName(file.dosPath);
  std::vector<std::string> said = lines.Take();
  if (!opened.ok()) {
    // A required file is a problem, told by the status message. For an optional one the reader's
    // own lines become notes, since the run goes on without it.
    if (file.required) {
      found.Problem(opened.message() + ": MAINT and EXCLUDE stop at it");
    } else {
      for (const std::string& line : said) found.Note(line + ": its figures stay 0");
    }
    return;
  }
  // The user files lie where CONFIG.PRO says: their path tells a drive mapped wrong.
  found.Ok(name + ": " + CountOf(static_cast<std::int64_t>(reader.recordCount()), "record") +
           (file.dosPath.rfind(run.proboardDir, 0) == 0
                ? ""
                : ", " + run.paths.ForReading(file.dosPath)));
  // The file did open, so what the reader said about it does not stop a run and is a note.
  for (const std::string& line : said) found.Note(line);
}

// PROBOARD, CONFIG.PRO and every file the analysis reads.
void CheckProBoard(Program& program, Findings& found) {
  RunContext& run = program.run;
  if (run.proboardDir.empty()) {
    found.Problem(
        "PROBOARD is not set: every mode needs it (ProBoard's system directory, with "
        "CONFIG.PRO)");
    return;
  }
  // CONFIG.PRO is read only if the directory passed; the status then holds the first failure, and
  // one message tells it.
  Status status = CheckProBoardDirectory(run);
  if (status.ok()) status = ReadProBoardConfig(run, program.system.config);
  if (!status.ok()) {
    found.Problem(status.message());
    return;
  }
  const ProBoardConfig& config = program.system.config;
  // This must be set before the files are checked, because each check takes its own copy of the
  // run.
  run.userFileDir = config.userFileDir;
  found.Ok("PROBOARD " + run.proboardDir + ": " + config.bbsName + ", sysop " + config.sysopName +
           ", " + CountOf(config.nodeCount, "node"));

  // MSGAREAS.PB is preferred when it exists. The two files have records of different sizes, so the
  // size below must follow the same choice.
  const std::string messageAreas =
      IsRegularFile(run.paths.ForReading(ProBoardPath(run, "MSGAREAS.PB"))) ? "MSGAREAS.PB"
                                                                            : "MESSAGES.PB";
  const std::size_t messageAreaSize =
      messageAreas == "MSGAREAS.PB" ? kMessageAreaRecordSize : kMessagesRecordSize;
  const std::string timeLog = ProBoardPath(run, "TIMELOG.PRO");
  // Each entry is the path, the record size and whether the run needs the file; only USERS.BBS is
  // required. The two user files come from the directory that CONFIG.PRO names, the others from
  // PROBOARD.
  const ProBoardFile files[] = {
      {ProBoardPath(run, "BINLOG.PB"), kCallRecordSize, false},
      {doorkit::JoinDos(config.userFileDir, "USERS.BBS"), kUserRecordSize, true},
      {doorkit::JoinDos(config.userFileDir, "USERSPB.BBS"), kExtUserRecordSize, false},
      {ProBoardPath(run, "LIMITS.PRO"), kLimitsRecordSize, false},
      {timeLog, TimeLogRecordSize(run, timeLog), false},
      {ProBoardPath(run, "AKA.PRO"), kAkaRecordSize, false},
      {ProBoardPath(run, "FGROUPS.PB"), kFileGroupRecordSize, false},
      {ProBoardPath(run, "FILECFG.PRO"), kFileAreaRecordSize, false},
      {ProBoardPath(run, "FILESIDX.PB"), kFileIndexRecordSize, false},
      {ProBoardPath(run, "MGROUPS.PB"), kMessageGroupRecordSize, false},
      {ProBoardPath(run, messageAreas), messageAreaSize, false},
  };
  for (const ProBoardFile& file : files) CheckProBoardFile(run, file, found);
}

// The menu's screen file and one for each statistics screen, in both forms.
void CheckScreenFiles(const RunContext& run, Findings& found) {
  std::vector<std::string_view> files{kMenuScreenFile};
  for (const StatisticsScreen& screen : kStatisticsScreens) files.push_back(screen.file);
  std::vector<std::string> missing;
  for (std::string_view file : files) {
    for (std::string_view extension : kScreenExtensions) {
      const std::string name = std::string(file) + std::string(extension);
      if (!IsRegularFile(run.paths.ForReading(run.programDir + name))) missing.push_back(name);
    }
  }
  // The total counts each screen in both forms: 10 files would make 20 names. It is compared with
  // the missing names before that list is shortened.
  const std::size_t all = files.size() * kScreenExtensions.size();
  if (missing.empty()) {
    found.Ok("screen files: all " + std::to_string(all) + " in " + run.programDir);
  } else if (missing.size() == all) {
    found.Problem("screen files: none of the " + std::to_string(all) + " in " + run.programDir +
                  " (a caller sees no menu and no screen; copy them from KORVAN's installation)");
  } else {
    // With 11 names missing, 8 are shown and 3 are counted as "more"; with 8 or fewer nothing is
    // cut. The test before the subtraction keeps the unsigned size from wrapping round.
    const std::size_t more = missing.size() > kNamesShown ? missing.size() - kNamesShown : 0;
    missing.resize(missing.size() - more);
    found.Problem("screen files: " + Join(missing, ", ") +
                  (more > 0 ? " and " + std::to_string(more) + " more" : "") + " missing in " +
                  run.programDir + " (a caller sees nothing there)");
  }
}

void CheckExclusionList(const RunContext& run, Findings& found) {
  ExcludeTable table;
  const Status loaded = LoadExclusionList(run, table);
  // A list that is not there is a normal state and only a note; one that is there but cannot be
  // loaded is a problem.
  if (loaded.IsNotFound()) {
    found.Note(
        "KORVAN.EXC: none; the top lists leave out only the sysop (korvan EXCLUDE writes it)");
  } else if (!loaded.ok()) {
    found.Problem(loaded.message());
  } else {
    found.Ok("KORVAN.EXC: " + CountOf(static_cast<std::int64_t>(ExcludedNames(table)), "name") +
             ", left out of the top lists with the sysop");
  }
}

// The first line of the stamp as the update prompt shows it, read without
// the snapshot's lock (which would make KORVAN.LCK).
bool ReadStamp(const std::string& path, std::string& text) {
  std::string contents;
  if (!doorkit::ReadRegularFile(path, kUpdateStampLength, contents).ok()) return false;
  // The line ends at the first carriage return, line feed or DOS end-of-file character (0x1A).
  // Without any of them the whole contents are the line.
  text = contents.substr(0, contents.find_first_of("\r\n\x1a"));
  return true;
}

// The days from the stamp's "date: DD.MM.YYYY" to `today`; nullopt when it
// holds no date.
std::optional<std::int64_t> StampAge(const std::string& stamp, const doorkit::DateTime& today) {
  unsigned day = 0, month = 0, year = 0;
  if (std::sscanf(stamp.c_str(), "date: %u.%u.%u", &day, &month, &year) != 3) return std::nullopt;
  std::int32_t made = 0, now = 0;
  // The limits are tested before the casts to 16 bits, which would otherwise turn a month of 65537
  // into 1. DateToCount decides on the rest.
  if (year > 9999 || month > 12 || day > 31 ||
      !DateToCount(0, static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                   static_cast<std::uint16_t>(day), 0, 0, 0, made) ||
      !DateToCount(0, today.year, today.month, today.day, 0, 0, 0, now)) {
    return std::nullopt;
  }
  // Both counts are in seconds at midnight, so the division gives whole days: from the 1st to the
  // 4th is 3. The difference is taken in 64 bits because two 32-bit counts can lie too far apart
  // for 32. A stamp later than today gives a negative age.
  return (static_cast<std::int64_t>(now) - made) / kSecondsPerDay;
}

void CheckSnapshot(const RunContext& run, Findings& found) {
  auto hostPath = [&run](std::string_view name) {
    return run.paths.ForReading(doorkit::JoinDos(run.programDir, name));
  };
  std::string stamp;
  // Without a stamp there is no snapshot to judge, so the single note replaces a list of missing
  // files.
  if (!ReadStamp(hostPath(kUpdateStampName), stamp)) {
    found.Note("snapshot: none yet in " + run.programDir +
               " (KORVAN.$$$ is missing): run korvan MAINT; until then a caller who answers N "
               "sees empty statistics");
    return;
  }
  std::vector<std::string> wrong;
  // Each file has a fixed number of records, so its size alone shows a file cut short or grown.
  // All faults are gathered first and told as one problem.
  for (const SnapshotFile& file : kSnapshotFiles) {
    doorkit::FileInfo info;
    const std::string name(file.name);
    if (!doorkit::InfoOfPath(hostPath(file.name), true, info).ok()) {
      wrong.push_back(name + " is missing");
    } else if (info.size != file.recordSize * file.records) {
      wrong.push_back(name + " has " + std::to_string(info.size) + " bytes, not " +
                      std::to_string(file.recordSize * file.records));
    }
  }
  if (!wrong.empty()) {
    found.Problem("snapshot in " + run.programDir + ": " + Join(wrong, ", ") +
                  " (the next MAINT writes them anew)");
  } else {
    found.Ok("snapshot: " + stamp + ", in " + run.programDir);
  }
  doorkit::FileInfo info;
  // The wide file is judged apart from the others: without it the snapshot still serves, only with
  // lower limits, hence a note.
  if (!doorkit::InfoOfPath(hostPath(kWideFileName), true, info).ok() ||
      info.size != kWideFileSize) {
    found.Note(std::string(kWideFileName) +
               " is missing or damaged: the counts stop at 32767 until the next MAINT writes it");
  }
  if (doorkit::InfoOfPath(hostPath(kSnapshotJournalName), true, info).ok()) {
    found.Note(std::string(kSnapshotJournalName) +
               ": a save was interrupted; the next one completes it");
  }
  // The age must exceed kStaleSnapshotDays: 2 days pass, 3 bring the note. A stamp without a
  // readable date brings none.
  if (auto age = StampAge(stamp, run.runDate); age && *age > kStaleSnapshotDays) {
    found.Note("the snapshot is " + CountOf(*age, "day") +
               " old: does the nightly korvan MAINT run?");
  }
}

// EXPORTDIR as ExportDirectory would take it, without making it.
void CheckExportDirectory(const RunContext& run, const Settings& settings, Findings& found) {
  const bool set = !settings.exportDir.empty();
  const ExportLocation place = ExportLocationOf(run, settings);
  const std::string& dosDir = place.dosDir;
  const std::string& host = place.hostDir;
  const std::string what = set ? "EXPORTDIR " + settings.exportDir : "the export";
  // An empty host path means that the DOS drive has no place on this system. The first two
  // characters of the DOS path are the drive, such as "D:".
  if (host.empty()) {
    found.Problem(what + ": drive " + dosDir.substr(0, 2) + " is not mapped (" +
                  doorkit::DosPaths::DriveVariable(dosDir) + " is not set)");
    return;
  }
  const std::string uses = set ? "; MAINT writes the export after the snapshot"
                               : " (EXPORTDIR is not set; MAINT writes no export)";
  doorkit::FileInfo info;
  if (doorkit::InfoOfPath(host, true, info).ok()) {
    if (!info.directory) {
      found.Problem(what + ": " + host + " is not a directory");
    } else if (!doorkit::MayWriteIn(host)) {
      found.Problem(what + ": " + host + " is not writable for this user");
    } else {
      found.Ok(what + ": " + host + uses);
    }
    return;
  }
  // The directory itself may be missing, but the one above it must exist: for a/b/export, a/b has
  // to be there. A name without a directory part lies in the current directory, hence the ".".
  const std::string above = doorkit::DirectoryOf(host);
  if (!IsDirectory(above.empty() ? "." : above)) {
    const std::string hint = run.paths.OwnDriveHint(dosDir);
    found.Problem(what + ": " + host + " cannot be made: the directory above it is missing" +
                  (hint.empty() ? "" : " (" + hint + ")"));
  } else {
    found.Ok(what + ": " + host + ", made by the first export" + uses);
  }
}

}  // namespace

int RunCheck(Program& program, doorkit::Door& door) {
  RunContext& run = program.run;
  // The date must be set before the checks: YEAR is compared with it, and the snapshot's age is
  // counted to it.
  run.runDate = program.clock.Now();
  // Nothing of it reaches standard error: the findings say it all.
  run.diagnostics = run.alerts = nullptr;
  doorkit::Terminal& terminal = door.terminal();
  terminal.Write("KORVAN " + std::string(kVersion) + " CHECK");
  terminal.LineEnd();
  Findings found(terminal);
  const bool home = CheckHome(run, found);
  if (home) CheckConfig(program, found);
  // This check and the one of the export directory also run without KORVAN's directory. The
  // settings are then unread, so the export is judged by the values the Program started with.
  CheckProBoard(program, found);
  if (home) {
    CheckScreenFiles(run, found);
    CheckExclusionList(run, found);
    CheckSnapshot(run, found);
  }
  CheckExportDirectory(run, program.settings, found);
  terminal.Write(found.problems() == 0 ? "CHECK: nothing wrong"
                                       : "CHECK: " + CountOf(found.problems(), "problem"));
  terminal.LineEnd();
  door.Close();
  // Notes do not change the exit code, so a script that runs CHECK sees a failure only for
  // problems.
  return found.problems() == 0 ? kExitNormal : kExitCheckProblems;
}

}  // namespace korvan
