/*
 * Passes text on to another stream's buffer with control characters blanked, singly through
 * overflow or in blocks through xsputn. Neither holds text back, and the target's buffer must
 * outlive this stream.
 */
#include "host/diagnostic_stream.h"

#include <array>

namespace korvan::doorkit {
namespace {

char Filtered(char c) {
  auto u = static_cast<unsigned char>(c);
  // NUL and the bytes from 128 up pass unchanged.
  return ((u >= 1 && u <= 31 && c != '\n') || u == 127) ? ' ' : c;
}

}  // namespace

DiagnosticStream::DiagnosticStream(std::ostream& target)
    : std::ostream(nullptr), filter_(target.rdbuf()) {
  // The base is constructed before filter_, so it starts with a null buffer; attaching the filter
  // here also clears the error state which that null buffer set.
  rdbuf(&filter_);
}

DiagnosticStream::Filter::int_type DiagnosticStream::Filter::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  return target_->sputc(Filtered(traits_type::to_char_type(c)));
}

std::streamsize DiagnosticStream::Filter::xsputn(const char* text, std::streamsize count) {
  std::array<char, 256> piece;
  std::streamsize done = 0;
  while (done < count) {
    std::streamsize n = count - done;
    // The caller's text is const, so it is filtered in a copy: 600 characters go out as 256, 256
    // and 88.
    if (n > static_cast<std::streamsize>(piece.size())) n = piece.size();
    for (std::streamsize i = 0; i < n; ++i) piece[i] = Filtered(text[done + i]);
    std::streamsize put = target_->sputn(piece.data(), n);
    done += put;
    // A short write ends the loop, and the count returned is what the target took.
    if (put < n) break;
  }
  return done;
}

}  // namespace korvan::doorkit
