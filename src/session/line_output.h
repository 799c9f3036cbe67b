#pragma once
// The output of a session on its way to the line: buffered, translated as
// the line needs (a telnet line gets every 255 byte doubled, a local UTF-8
// terminal gets CP437 as UTF-8, every other line the bytes as they are),
// and sent by Flush through the transport.

#include <cstddef>
#include <string>
#include <string_view>

#include "session/steady_time.h"
#include "session/transport.h"
#include "session/wait_time.h"

namespace korvan::doorkit {

class LineOutput {
 public:
  enum class Encoding { kAsIs, kTelnet, kUtf8 };
  // The owner sends the output once this much is buffered, and before
  // every wait.
  static constexpr std::size_t kFlushThreshold = 16 * 1024;

  void SetEncoding(Encoding encoding) { encoding_ = encoding; }
  // Buffers `bytes`, translated; true when kFlushThreshold or more wait.
  bool Append(std::string_view bytes);
  // Drops what is buffered.
  void Clear() { pending_.clear(); }

  // Sends what is buffered through `line` and empties the buffer; false
  // when the line was found lost on the way. During a session (`session`)
  // a line that takes no byte for `stall` of `time` is lost, and so is one
  // whose descriptor fails or on which a watched signal arrives while it
  // waits. Before a session the local screen gets plain writes, and what it
  // does not take at once is dropped.
  bool Flush(Transport& line, SteadyTime& time, bool session, Milliseconds stall);

 private:
  Encoding encoding_ = Encoding::kAsIs;
  std::string pending_;
};

}  // namespace korvan::doorkit
