#include "store/run_lock.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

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

Status SystemError(std::string_view what, const LockRequest& request, int err) {
  return LockError(doorkit::ErrorNumberFor(err, true), what, request, std::strerror(err));
}

// Read and write for the file's owner only. The file was just opened without
// following a link, in KORVAN's directory, where no other user makes a
// name; on a file of another user nothing changes (that user's run made it
// so already). Windows keeps its permissions in the directory's ACL.
void RestrictToOwner(const std::string& path) {
  std::error_code ignored;
  std::filesystem::permissions(
      std::filesystem::path(std::u8string(path.begin(), path.end())),
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
      std::filesystem::perm_options::replace, ignored);
}

}  // namespace

Status RunLock::Acquire(const LockRequest& request) {
  doorkit::FileDescriptor fd(doorkit::OpenLockFile(request.path));
  if (!fd.valid()) return SystemError("cannot open lock file", request, errno);
  if (request.ownerOnly) RestrictToOwner(request.path);
  auto deadline = std::chrono::steady_clock::now() + request.wait;
  while (doorkit::TryLockFile(fd.get(), request.exclusive) != 0) {
    int err = errno;
    if (err == EINTR) continue;
    if (err != EWOULDBLOCK) return SystemError("cannot lock", request, err);
    if (std::chrono::steady_clock::now() >= deadline) {
      return LockError(kErrAccessDenied, "cannot lock", request, "another KORVAN process holds it");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  fd_ = std::move(fd);
  return Status::Ok();
}

}  // namespace korvan
