#pragma once
// DOS file names on the host.
//
// The program forms its paths the DOS way ("C:\PB\USERS" + "\" + "users.bbs").
// On the host a backslash is a "/", a drive letter maps to the directory named
// by KORVAN_DRIVE_<LETTER>, and each component of a path is matched
// case-insensitively against its directory when the exact name does not
// exist (DOS data is usually upper case, the program forms lower-case names).
// A path without a drive letter is a host path. On a host with drive letters
// of its own (Windows) a drive without a KORVAN_DRIVE_<LETTER> is the host's
// drive, used as it stands, and a path with '/' after the drive's colon
// (C:/KORVAN) is a host path that no mapping touches.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvan::doorkit {

// Reads an environment variable; nullopt when unset.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;
// The process environment.
EnvLookup ProcessEnvironment();

class DosPaths {
 public:
  DosPaths() = default;
  // Takes KORVAN_DRIVE_A .. KORVAN_DRIVE_Z from the environment.
  static DosPaths FromEnvironment(const EnvLookup& env);

  // The host path to open for reading: the existing file whose components
  // match, or the mapped path as formed when nothing matches (opening it then
  // fails). Empty when the path names a drive that is not mapped.
  std::string ForReading(std::string_view dosPath) const;

  // The host path to create: directories matched as for reading; the file
  // name keeps its spelling unless a file matching it case-insensitively
  // already exists, which is then the one replaced.
  std::string ForWriting(std::string_view dosPath) const;

  // "KORVAN_DRIVE_D" for a path with a drive letter, empty otherwise.
  static std::string DriveVariable(std::string_view dosPath);
  // The variable that decides where `dosPath` lies: DriveVariable, except
  // on a host with drive letters for a drive that no variable maps (the
  // host's own). Empty when none does.
  std::string VariableFor(std::string_view dosPath) const;
  // Where a drive without a KORVAN_DRIVE_<LETTER> is the host's own (Windows):
  // for a path on such a drive, "KORVAN_DRIVE_D is not set, so D: is
  // Windows' own drive", the hint for a path that is not found because the
  // sysop meant a DOS emulator's drive. Empty otherwise (a POSIX host says
  // that the drive is not mapped).
  std::string OwnDriveHint(std::string_view dosPath) const;

 private:
  void MapDrive(char letter, std::string hostDirectory);
  std::string Map(std::string_view dosPath, bool& unmapped) const;

  std::array<std::string, 26> drives_{};
};

// The path starts with a drive letter and a colon ("C:", "d:").
bool HasDriveLetter(std::string_view path);

// dir + "\" + name, with no second separator when dir already ends in one
// (an empty dir gives "\" + name, as on DOS).
std::string JoinDos(std::string_view directory, std::string_view name);

// dir + "/" + name, with no second separator when dir already ends in one;
// an empty dir (the current directory) gives the name alone.
std::string JoinHost(std::string_view directory, std::string_view name);

// The directory of a host path: "/" for a file in the root, empty (the
// current directory, as JoinHost takes it) for a name without a slash.
std::string DirectoryOf(std::string_view path);

// The last component of a host path: what follows its last slash.
std::string BaseNameOf(std::string_view path);

// Resolves a host path component by component: each component that does not
// exist as spelled is replaced by the directory entry matching it
// case-insensitively, where there is one.
std::string MatchCaseInsensitive(const std::string& path);

}  // namespace korvan::doorkit
