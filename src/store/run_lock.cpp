#include "store/run_lock.h"

#include <cerrno>
#include <thread>

#include "host/file_io.h"
#include "host/platform.h"

namespace korvan {
namespace {

// "WHAT PATH: WHY", shown to a caller with the lock file's name for the path.
Status LockError(int errorNumber, std::string_view what, const LockRequest& request,
                 std::string_view why) {
  const std::string tail = ": " + std::string(why);
  return Status::IoError(errorNumber, std::string(what) + " " + request.path + tail)
      .ShownAs(std::string(what) + " " + std::string(request.shownName) + tail);
}

Status SystemError(std::string_view what, const LockRequest& request, doorkit::HostError error) {
  return LockError(doorkit::ErrorNumberFor(error, true), what, request, error.text());
}

}  // namespace

Status RunLock::Acquire(const LockRequest& request) {
  doorkit::FileHandle file;
  doorkit::HostError opened = doorkit::OpenLockFile(request.path, file);
  if (!opened.ok()) return SystemError("cannot open lock file", request, opened);
  // The file was just opened without following a link, in KORVAN's
  // directory, where no other user makes a name; on a file of another user
  // nothing changes (that user's run made it so already).
  if (request.ownerOnly) (void)doorkit::RestrictToOwner(request.path);
  auto deadline = std::chrono::steady_clock::now() + request.wait;
  for (;;) {
    doorkit::HostError locked = doorkit::TryLockFile(file.get(), request.exclusive);
    if (locked.ok()) break;
    if (locked.number() != EWOULDBLOCK) return SystemError("cannot lock", request, locked);
    if (std::chrono::steady_clock::now() >= deadline) {
      return LockError(kErrAccessDenied, "cannot lock", request, "another KORVAN process holds it");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  file_ = std::move(file);
  return Status::Ok();
}

}  // namespace korvan
