/*
 * Turns DOS paths into host paths and finds the files whatever the case of their names. Map
 * replaces the drive letter by its mapped directory and turns backslashes into slashes; ForReading
 * and ForWriting then match the result against the disk. The drive table is filled by
 * FromEnvironment or MapDrive and is only read by the lookups, so drives must be mapped before
 * paths are asked for. An empty result from ForReading or ForWriting can mean a drive without a
 * mapping, which DriveVariable names for the message.
 */
#include "host/dos_path.h"

#include <vector>

#include "host/platform.h"
#include "text/text.h"

namespace korvan::doorkit {
namespace {

bool Exists(const std::string& path) { return ExistsAsSpelled(path); }

bool IsSeparator(char c) { return PathSeparators().find(c) != std::string_view::npos; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// The entry of `directory` whose name matches `name` ignoring case; when
// several do (possible on a POSIX disk), the first in sorted order.
std::optional<std::string> FindEntry(const std::string& directory, std::string_view name) {
  std::optional<std::string> best;
  for (const std::string& candidate : DirectoryEntries(directory)) {
    // Capitals sort before small letters, so USERS.BBS is taken before Users.bbs, whatever order
    // the directory lists them in.
    if (EqualsIgnoringCase(candidate, name) && (!best || candidate < *best)) best = candidate;
  }
  return best;
}

// A path on a DOS drive. On a host with drive letters of its own, one
// written with '/' after the colon (C:/KORVAN) is the host's path instead,
// which KORVAN_DRIVE_x never maps: KORVAN's own directory is given so.
bool HasDosDrive(std::string_view p) {
  return HasDriveLetter(p) && !(HostHasDriveLetters() && p.size() > 2 && p[2] == '/');
}

}  // namespace

bool HasDriveLetter(std::string_view p) {
  return p.size() >= 2 && p[1] == ':' &&
         ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

EnvLookup ProcessEnvironment() {
  return [](const std::string& name) { return EnvironmentValue(name); };
}

DosPaths DosPaths::FromEnvironment(const EnvLookup& env) {
  DosPaths paths;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    auto value = env(std::string("KORVAN_DRIVE_") + letter);
    // A variable set to nothing counts as unset, since an empty entry in drives_ means "not
    // mapped".
    if (value && !value->empty()) paths.MapDrive(letter, *value);
  }
  return paths;
}

void DosPaths::MapDrive(char letter, std::string hostDirectory) {
  char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
  // Other characters are ignored, which keeps the index below within 0..25.
  if (upper < 'A' || upper > 'Z') return;
  drives_[static_cast<std::size_t>(upper - 'A')] = std::move(hostDirectory);
}

// With C mapped to /srv/pb, C:\PB\USERS.BBS becomes /srv/pb/PB/USERS.BBS. A path without a drive
// only has its backslashes turned. `unmapped` tells a drive without a directory from an empty
// path, as both return an empty string.
std::string DosPaths::Map(std::string_view dosPath, bool& unmapped) const {
  unmapped = false;
  std::string rest;
  std::string root;
  if (HasDosDrive(dosPath)) {
    char letter = dosPath[0];
    if (letter >= 'a') letter = static_cast<char>(letter - 'a' + 'A');
    const std::string& mapped = drives_[static_cast<std::size_t>(letter - 'A')];
    if (mapped.empty() && HostHasDriveLetters()) {
      // The host's own drive, as it stands.
      root = std::string(dosPath.substr(0, 2));
      // Leading separators stay here, unlike on a mapped drive: C:\PB becomes C:/PB, while C:PB
      // remains relative to the current directory of that drive.
      rest = std::string(dosPath.substr(2));
    } else if (mapped.empty()) {
      unmapped = true;
      return {};
    } else {
      root = mapped;
      rest = std::string(dosPath.substr(2));
      // "C:PB" (relative to the drive's current directory) is taken from its root.
      while (!rest.empty() && (rest.front() == '\\' || rest.front() == '/')) rest.erase(0, 1);
      if (!root.empty() && !IsSeparator(root.back())) root += '/';
    }
  } else {
    rest = std::string(dosPath);
  }
  // Only the part after the root is changed; a mapped directory keeps the spelling it was given.
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  return root + rest;
}

// A path that exists as spelled is returned at once. Otherwise it is rebuilt from the left, each
// part looked up in the directory resolved so far, so /srv/pb/USERS.BBS can become
// /srv/PB/users.bbs. Doubled and trailing separators are dropped on the way.
std::string MatchCaseInsensitive(const std::string& path) {
  if (path.empty() || Exists(path)) return path;
  // A network path (\\server\share) on a host with drive letters is the
  // server's to match.
  if (HostHasDriveLetters() && path.size() > 1 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    return path;
  }
  std::vector<std::string> parts;
  std::string current;
  for (char c : path) {
    if (IsSeparator(c)) {
      parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  parts.push_back(current);
  std::string resolved = IsSeparator(path.front()) ? "/" : "";
  for (const std::string& part : parts) {
    if (part.empty()) continue;  // leading slash, doubled separators
    std::string candidate = JoinHost(resolved, part);
    if (!Exists(candidate) && part != "." && part != "..") {
      // Without a match the part keeps its given spelling, so the path of a missing file still
      // comes back complete and can be named in a message.
      if (auto match = FindEntry(resolved, part)) candidate = JoinHost(resolved, *match);
    }
    resolved = candidate;
  }
  return resolved;
}

std::string DosPaths::ForReading(std::string_view dosPath) const {
  bool unmapped = false;
  std::string host = Map(dosPath, unmapped);
  if (unmapped) return {};
  return MatchCaseInsensitive(host);
}

// The directory is matched first, then the name in it. An existing users.bbs is reused for
// USERS.BBS, so that no second file differing only in case appears beside it; a new file gets the
// name as given.
std::string DosPaths::ForWriting(std::string_view dosPath) const {
  bool unmapped = false;
  std::string host = Map(dosPath, unmapped);
  if (unmapped) return {};
  const std::string name = BaseNameOf(host);
  const std::string resolvedDir = MatchCaseInsensitive(DirectoryOf(host));
  std::string exact = JoinHost(resolvedDir, name);
  if (Exists(exact)) return exact;
  if (auto match = FindEntry(resolvedDir, name)) return JoinHost(resolvedDir, *match);
  return exact;
}

std::string DosPaths::DriveVariable(std::string_view dosPath) {
  if (!HasDosDrive(dosPath)) return {};
  char letter = dosPath[0];
  // HasDosDrive has made sure of a letter, so anything from 'a' up is a small one.
  if (letter >= 'a') letter = static_cast<char>(letter - 'a' + 'A');
  return std::string("KORVAN_DRIVE_") + letter;
}

// Where the host has no drive letters, this is the variable even when it is unset. Where it has
// them, an unmapped drive gives an empty string, because Map then uses the host's own drive.
std::string DosPaths::VariableFor(std::string_view dosPath) const {
  std::string variable = DriveVariable(dosPath);
  if (variable.empty() || !HostHasDriveLetters()) return variable;
  return drives_[static_cast<std::size_t>(variable.back() - 'A')].empty() ? std::string()
                                                                          : variable;
}

std::string DosPaths::OwnDriveHint(std::string_view dosPath) const {
  const std::string variable = DriveVariable(dosPath);
  // The hint is for the one case where a path went to the host's own drive for want of a mapping;
  // a mapped drive gives none.
  if (variable.empty() || !HostHasDriveLetters() || !VariableFor(dosPath).empty()) return {};
  return variable + " is not set, so " + std::string(1, variable.back()) +
         ": is Windows' own drive";
}

std::string JoinHost(std::string_view directory, std::string_view name) {
  std::string out(directory);
  // An empty directory adds no slash, so a bare name stays relative instead of moving to the root.
  if (!out.empty() && !IsSeparator(out.back())) out += '/';
  out += name;
  return out;
}

std::string DirectoryOf(std::string_view path) {
  std::size_t slash = path.find_last_of(PathSeparators());
  // A bare name has an empty directory, which JoinHost turns back into the same bare name.
  if (slash == std::string_view::npos) return {};
  if (slash == 0) return "/";
  // "C:/X" lies in the root of drive C:, which "C:" alone is not.
  if (slash == 2 && HostHasDriveLetters() && HasDriveLetter(path))
    return std::string(path.substr(0, 3));
  return std::string(path.substr(0, slash));
}

std::string BaseNameOf(std::string_view path) {
  std::size_t slash = path.find_last_of(PathSeparators());
  // A path that ends in a separator gives an empty name.
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string JoinDos(std::string_view directory, std::string_view name) {
  std::string out(directory);
  // Unlike JoinHost, an empty directory gets a separator too: "" and USERS.BBS give \USERS.BBS.
  if (out.empty() || (out.back() != '\\' && out.back() != '/')) out += '\\';
  out += name;
  return out;
}

}  // namespace korvan::doorkit
