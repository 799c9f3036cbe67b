#include "session/posix/descriptor_flags.h"

#include <fcntl.h>

namespace korvan::doorkit {

DescriptorFlags::DescriptorFlags(int fd, int flags) : fd_(fd) {
  int before = ::fcntl(fd_, F_GETFL);
  if (before >= 0 && (before & flags) != flags && ::fcntl(fd_, F_SETFL, before | flags) == 0) {
    saved_ = before;
  }
}

void DescriptorFlags::Restore() {
  if (saved_ < 0) return;
  ::fcntl(fd_, F_SETFL, saved_);
  saved_ = -1;
}

}  // namespace korvan::doorkit
