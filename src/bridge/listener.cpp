/*
 * Parses the listen address, accepts connections and gives each one a thread that runs
 * ServeConnection. The accepting loop wakes for a new connection, a stop request or the regular
 * look for ended threads. Each thread sets its done flag last, and the loop then joins and erases
 * it. The threads share settings, the log and the stopping flag, which live in or outlast
 * RunListener, so every thread is joined before it returns.
 */
#include "bridge/listener.h"

#include <atomic>
#include <cerrno>
#include <exception>
#include <list>
#include <ostream>
#include <thread>

namespace korvan {
namespace {

using doorkit::HostError;

// How often the listener looks for connection threads that have ended.
constexpr auto kJoinEvery = std::chrono::milliseconds(500);

// A connection's thread and whether it is done (a list's element stays
// where it is until its thread is joined).
struct Connection {
  std::thread thread;
  std::atomic<bool> done{false};
};

// An address with a colon is IPv6 and gets brackets, so the port stays distinct: "::1" and 5150
// give "[::1]:5150".
std::string AddressText(const std::string& address, std::uint16_t port) {
  bool six = address.find(':') != std::string::npos;
  return (six ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

}  // namespace

void ListenerLog::Line(std::string_view line) {
  std::lock_guard<std::mutex> lock(mutex_);
  out_ << prefix_ << line << '\n';
  // Flushed under the lock, so each line is out before another thread writes.
  out_.flush();
}

Status ParseListenAddress(std::string_view text, ListenAddress& into) {
  ListenAddress parsed;
  std::string_view port = text;
  // The last colon parts host and port: "[::1]:5150" gives "[::1]" and "5150". Without a colon the
  // whole text is the port and the default address stays.
  const std::size_t colon = text.rfind(':');
  if (colon != std::string_view::npos) {
    std::string_view host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
      host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string_view::npos) {
      return Status::Damaged("LISTEN " + std::string(text) +
                             ": an IPv6 address goes in brackets, as in [::1]:5150");
    }
    if (host.empty())
      return Status::Damaged("LISTEN " + std::string(text) + ": no address before ':'");
    parsed.address = std::string(host);
  }
  unsigned long value = 0;
  // At most five digits, so value cannot overflow: "70000" is read in full and then refused as
  // over 65535.
  bool digits = !port.empty() && port.size() <= 5;
  for (char c : port) {
    digits = digits && c >= '0' && c <= '9';
    if (digits) value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  if (!digits || value > 65535) {
    return Status::Damaged("LISTEN " + std::string(text) +
                           ": the port is a number from 0 to 65535 ([ADDRESS:]PORT)");
  }
  parsed.port = static_cast<std::uint16_t>(value);
  // Written only on success; after an error the caller's address is unchanged.
  into = parsed;
  return Status::Ok();
}

Status RunListener(const ListenAddress& where, const std::string& program,
                   doorkit::StopRequests& stop, ListenerLog& log) {
  doorkit::SocketHandle listening;
  HostError error = doorkit::ListenOnTcp(where.address, where.port, listening);
  if (!error.ok()) {
    return Status::IoError(
        error.number(),
        "cannot listen on " + AddressText(where.address, where.port) + ": " +
            (error.number() == EINVAL ? std::string("no such address") : error.text()));
  }
  std::string address = where.address;
  // With port 0 the system picks the port, so the log line takes the address from the socket
  // itself.
  std::uint16_t port = where.port;
  (void)doorkit::LocalAddressOf(listening.get(), address, port);
  log.Line("listening on " + AddressText(address, port) + " for KORVDOOR.COM");
  doorkit::NotifyServiceReady();

  std::atomic<bool> stopping{false};
  const RelaySettings settings{program, &log, &stopping};
  std::list<Connection> connections;
  auto joinDone = [&connections] {
    for (auto it = connections.begin(); it != connections.end();) {
      if (it->done.load()) {
        // A thread must be joined before its element is erased, since destroying a joinable
        // std::thread ends the program. done is already set, so the join hardly waits.
        it->thread.join();
        it = connections.erase(it);
      } else {
        ++it;
      }
    }
  };
  for (;;) {
    doorkit::SocketWait waits[2] = {{listening.get(), true, false}, {stop.handle(), true, false}};
    const std::size_t count = stop.active() ? 2 : 1;
    if (!doorkit::WaitForSockets(std::span(waits, count),
                                 std::chrono::duration_cast<std::chrono::milliseconds>(kJoinEvery))
             .ok()) {
      // Without the pause a wait that keeps failing at once would spin.
      std::this_thread::sleep_for(kJoinEvery);  // a transient failure of the wait
    }
    if (count == 2 && waits[1].readable && stop.Take()) break;
    // One wake may stand for several waiting connections, so they are accepted until an error.
    // That error ends only this inner loop.
    while (waits[0].readable) {
      doorkit::SocketHandle connection;
      std::string peer;
      error = doorkit::AcceptConnection(listening.get(), connection, peer);
      if (!error.ok()) break;  // none left (or one that went before it was taken)
      log.Line("connection from " + peer);
      Connection& started = connections.emplace_back();
      // The thread owns the socket and a copy of the peer's text, and points to done in its list
      // element, which does not move when others are added or erased.
      started.thread = std::thread(
          [&settings](doorkit::SocketHandle socket, std::string from, std::atomic<bool>* done) {
            // A failure of one connection (out of memory) ends it alone.
            try {
              ServeConnection(std::move(socket), settings);
              settings.log->Line("connection from " + from + " closed");
            } catch (const std::exception& failure) {
              settings.log->Line("connection from " + from + " failed: " + failure.what());
            }
            done->store(true);
          },
          std::move(connection), peer, &started.done);
    }
    joinDone();
  }
  (void)listening.Close();
  // Must come before the joins: a connection may last as long as its emulator, and this flag is
  // what tells its thread to finish.
  stopping.store(true);
  for (Connection& connection : connections) connection.thread.join();
  log.Line("stopped");
  return Status::Ok();
}

}  // namespace korvan
