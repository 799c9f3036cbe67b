#pragma once
// An advisory lock on a file of KORVAN's directory that the KORVAN processes
// of one BBS share (the snapshot's KORVAN.LCK, the export's KORVAN.XLK),
// held from Acquire until the object goes. The kernel drops it when its
// holder dies, so a killed run blocks nobody; a run that finds it held
// waits at most kLockWait, then gives up with a message.

#include <chrono>
#include <string>
#include <string_view>

#include "base/status.h"
#include "host/platform.h"

namespace korvan {

// How long a run waits for another run's lock before it gives up.
inline constexpr std::chrono::milliseconds kLockWait = std::chrono::seconds(10);

struct LockRequest {
  std::string path;            // the lock file (a host path)
  std::string_view shownName;  // its name as a caller is shown it: KORVAN.LCK
  bool exclusive = true;
  // Only KORVAN's user may open the file: a lock that others can open for
  // reading, others can hold (flock and LockFileEx need no more), and so
  // block every run for good.
  bool ownerOnly = false;
  std::chrono::milliseconds wait = kLockWait;
};

class RunLock {
 public:
  // Opens the lock file, creating it when the directory allows, and waits
  // for the lock. An existing lock file that this user may only read (made
  // by another node's user) serves as well. A symbolic link of that name is
  // not followed: no run creates a file wherever a link points. An IoError
  // naming the file when it cannot be opened, access denied when another
  // process still holds the lock after the wait.
  Status Acquire(const LockRequest& request);

 private:
  doorkit::FileHandle file_;  // closing it releases the lock
};

}  // namespace korvan
