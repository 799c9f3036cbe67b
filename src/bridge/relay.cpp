// One connection's relay: the sockets of the link and of the session's
// child, read and written as the LinkConnection asks, and the child's
// start and end.

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "bridge/link_connection.h"
#include "bridge/listener.h"
#include "bridge/session_report.h"
#include "host/file_io.h"

namespace korvan {
namespace {

using Clock = std::chrono::steady_clock;
using doorkit::HostError;
using doorkit::SocketHandle;

// The longest a wait sleeps before it looks at the listener's stop again.
constexpr auto kWaitSlice = std::chrono::milliseconds(100);
// How long a child gets to end once its line is closed, before it is
// killed: a door session ends within a tenth of a second of a lost line,
// even during a fresh analysis.
constexpr auto kEndGrace = std::chrono::milliseconds(1500);
// The file in the session's directory that the child writes its end into.
constexpr std::string_view kEndFileName = "SESSION.END";
constexpr std::size_t kChunk = 16 * 1024;
// How long a stopping listener waits for a connection's last bytes to go
// out (the emulator may hold them back).
constexpr auto kStopGrace = std::chrono::seconds(3);

bool NothingNow(HostError error) {
  return error.number() == EWOULDBLOCK || error.number() == EAGAIN;
}

// A running session: its private directory, the relay's end of the
// caller's line, the child.
struct Session {
  std::string directory;
  SocketHandle line;
  doorkit::ChildProcess child;
};

// Starts the door session of `hello`: the drop file in a new private
// directory, under the name of its kind (nothing of the frame names a path
// here), and the child korvan on a socket pair. False, with why for the
// log, when something of it cannot be had.
bool StartSession(const Hello& hello, const std::string& program, Session& session,
                  std::string& why) {
  const DropFileKindInfo* kind = DropFileKindOf(hello.dropKind);
  if (kind == nullptr) {
    why = "an unknown drop-file kind";
    return false;
  }
  HostError error = doorkit::MakePrivateDirectory("korvan-session-", session.directory);
  if (!error.ok()) {
    why = "cannot make a private directory: " + error.text();
    return false;
  }
  const std::string dropFile = session.directory + "/" + std::string(kind->fileName);
  doorkit::WriteError written = doorkit::WriteNewFile(dropFile, hello.dropFile);
  if (!written.ok()) {
    why = "cannot write " + dropFile + ": " + written.error.text();
    return false;
  }
  SocketHandle theirs;
  error = doorkit::ConnectedSocketPair(session.line, theirs);
  if (!error.ok()) {
    why = "no socket pair for the caller's line: " + error.text();
    return false;
  }
  doorkit::ChildLaunch launch;
  launch.program = program;
  launch.args = {"DOOR"};
  if (hello.direct) launch.args.push_back("DIRECT");
  launch.environment = {{"KORVAN_DROPFILE", dropFile},
                        {kSessionEndVariable, session.directory + "/" + std::string(kEndFileName)}};
  launch.input = launch.output = theirs.get();
  error = doorkit::StartChildProcess(launch, session.child);
  if (!error.ok()) {
    why = "cannot start " + program + ": " + error.text();
    (void)session.line.Close();
    return false;
  }
  return true;
}

// Removes the session's directory and what the session left in it.
void RemoveDirectoryOf(Session& session) {
  if (session.directory.empty()) return;
  for (const std::string& name : doorkit::DirectoryEntries(session.directory)) {
    (void)doorkit::RemoveFile(session.directory + "/" + name);
  }
  (void)doorkit::RemoveEmptyDirectory(session.directory);
  session.directory.clear();
}

// Ends the session: closes the caller's line (the child takes it as a
// hang-up when it has not ended yet), collects the child, kills it after
// kEndGrace, reads the end it reported and removes its directory.
ChildOutcome EndSession(Session& session) {
  (void)session.line.Close();
  ChildOutcome outcome;
  if (session.child.running() && !session.child.Wait(kEndGrace, outcome.exitCode)) {
    session.child.Kill();
    outcome.exitCode = -1;
  }
  if (!session.directory.empty()) {
    std::string word;
    if (doorkit::ReadRegularFile(session.directory + "/" + std::string(kEndFileName), 64, word)
            .ok()) {
      outcome.reported = DoorEndOf(word);
    }
  }
  RemoveDirectoryOf(session);
  return outcome;
}

void WriteLog(LinkConnection& link, const RelaySettings& settings) {
  for (const std::string& line : link.TakeLog()) settings.log->Line(line);
}

}  // namespace

void ServeConnection(SocketHandle connection, const RelaySettings& settings) {
  LinkConnection link(Clock::now());
  Session session;
  std::optional<Clock::time_point> stoppedAt;
  std::vector<char> buffer(kChunk);
  while (!link.finished()) {
    auto now = Clock::now();
    if (!stoppedAt && settings.stopping->load()) {
      stoppedAt = now;
      link.Stop();
    }
    if (stoppedAt && now - *stoppedAt >= kStopGrace) break;
    if (const Hello* hello = link.sessionToStart()) {
      std::string why;
      if (StartSession(*hello, settings.program, session, why)) {
        link.SessionStarted(Clock::now());
      } else {
        settings.log->Line("node " + std::to_string(hello->node) + ": " + why);
        RemoveDirectoryOf(session);
        link.SessionNotStarted();
      }
    }
    if (link.sessionToEnd()) link.SessionEnded(EndSession(session), Clock::now());
    WriteLog(link, settings);
    if (link.finished()) break;

    doorkit::SocketWait waits[2];
    waits[0] = {connection.get(), link.readsLink(), !link.linkOutput().empty()};
    std::size_t count = 1;
    if (session.line.valid()) {
      waits[1] = {session.line.get(), link.readsSession(), !link.sessionInput().empty()};
      count = 2;
    }
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kWaitSlice);
    if (auto deadline = link.NextDeadline()) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now);
      wait = std::max(std::chrono::milliseconds(0), std::min(wait, left));
    }
    if (!doorkit::WaitForSockets(std::span(waits, count), wait).ok()) {
      link.LinkClosed();
      continue;
    }
    now = Clock::now();

    std::size_t moved = 0;
    if (waits[0].readable) {
      HostError error = doorkit::ReceiveFromSocket(connection.get(), buffer.data(), kChunk, moved);
      if (error.ok() && moved > 0) {
        link.FromLink(std::string_view(buffer.data(), moved), now);
      } else if (!NothingNow(error)) {
        link.LinkClosed();
      }
    }
    if (waits[0].writable && !link.linkOutput().empty()) {
      HostError error = doorkit::SendToSocket(connection.get(), link.linkOutput().data(),
                                              link.linkOutput().size(), moved);
      if (error.ok()) {
        link.LinkSent(moved, now);
      } else if (!NothingNow(error)) {
        link.LinkClosed();
      }
    }
    if (count == 2 && waits[1].readable) {
      HostError error =
          doorkit::ReceiveFromSocket(session.line.get(), buffer.data(), kChunk, moved);
      if (error.ok() && moved > 0) {
        link.FromSession(std::string_view(buffer.data(), moved));
      } else if (!NothingNow(error)) {
        link.SessionLineClosed();
      }
    }
    if (count == 2 && waits[1].writable && !link.sessionInput().empty()) {
      HostError error = doorkit::SendToSocket(session.line.get(), link.sessionInput().data(),
                                              link.sessionInput().size(), moved);
      if (error.ok()) {
        link.SessionTook(moved);
      } else if (!NothingNow(error)) {
        link.SessionLineClosed();
      }
    }
    link.Tick(now);
  }
  if (session.child.running() || session.line.valid()) (void)EndSession(session);
  WriteLog(link, settings);
}

}  // namespace korvan
