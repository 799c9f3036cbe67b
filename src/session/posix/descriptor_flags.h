#pragma once
// The file status flags of a descriptor for the time of a session (POSIX):
// where the session's output cannot get a non-blocking file description of
// its own (posix_transport.cpp), the one it has is made non-blocking, so that
// a caller who stops reading shows as a stalled line instead of holding the
// program in a write. Restore, or the destructor, puts the old flags back.

namespace korvan::doorkit {

class DescriptorFlags {
 public:
  // Adds `flags` (O_NONBLOCK) to those of `fd`. Nothing is changed, and
  // nothing put back later, when they are set already or the descriptor's
  // flags cannot be read or changed.
  DescriptorFlags(int fd, int flags);
  ~DescriptorFlags() { Restore(); }
  DescriptorFlags(const DescriptorFlags&) = delete;
  DescriptorFlags& operator=(const DescriptorFlags&) = delete;

  void Restore();
  // True while the flags are changed; saved() are the flags before.
  bool changed() const { return saved_ >= 0; }
  int saved() const { return saved_; }

 private:
  int fd_;
  int saved_ = -1;  // the flags before, while they are changed
};

}  // namespace korvan::doorkit
