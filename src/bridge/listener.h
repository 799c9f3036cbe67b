#pragma once
// korvan LISTEN: listens for the links of KORVDOOR.COM (one TCP connection
// per node's emulator) and serves each connection on a thread of its own,
// one door session after another as their hellos come. Each session is a
// child korvan, the running program itself, started as a door session with
// the caller's line on its standard input and output (one end of a socket
// pair; the thread relays the other end to the link) and the hello's drop
// file in a private temporary directory that is removed after the session.
// So a session has everything a door session has: the snapshot's lock, the
// update question, the caller's time from the drop file, the inactivity
// limit, the screen files, the caller's own row. A stop request (SIGTERM,
// Ctrl-C) ends the listener once the running sessions are told.

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "base/status.h"
#include "host/platform.h"

namespace korvan {

// The sysop's log of a listener: whole lines from every thread, none mixed
// into another.
class ListenerLog {
 public:
  // Lines to `out`, each after `prefix`.
  ListenerLog(std::ostream& out, std::string prefix) : out_(out), prefix_(std::move(prefix)) {}
  void Line(std::string_view line);

 private:
  std::mutex mutex_;
  std::ostream& out_;
  std::string prefix_;
};

// Where a listener listens: `[ADDRESS:]PORT`, the address 127.0.0.1 when
// none is given, an IPv6 address in brackets ([::1]:5150), a host name, or
// 0.0.0.0 for every address of the machine; port 0 lets the system pick one.
struct ListenAddress {
  std::string address = "127.0.0.1";
  std::uint16_t port = 0;
};
// Damaged with the sysop's words when `text` is no [ADDRESS:]PORT.
Status ParseListenAddress(std::string_view text, ListenAddress& into);

// What every connection of a listener shares.
struct RelaySettings {
  std::string program;                          // the korvan that runs each session
  ListenerLog* log = nullptr;                   // the sysop's lines
  const std::atomic<bool>* stopping = nullptr;  // set when the listener stops
};

// Serves one connection until the emulator closes it, or the listener stops
// and the running session has been told.
void ServeConnection(doorkit::SocketHandle connection, const RelaySettings& settings);

// Listens on `where` and serves every connection until `stop` has a request;
// then tells the running sessions, waits for their ends and returns. A
// failure to listen is returned at once (its message names the address).
Status RunListener(const ListenAddress& where, const std::string& program,
                   doorkit::StopRequests& stop, ListenerLog& log);

}  // namespace korvan
