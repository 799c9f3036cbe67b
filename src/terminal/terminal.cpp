/*
 * Turns cursor, colour and clearing requests into ANSI or AVATAR bytes, or into nothing on a plain
 * terminal. These sequences go straight to the sink, while text passes through Send, which on a
 * plain terminal also settles line ends and stamps. The colour setters store their half and share
 * SendAttribute, which stays silent when known_ already holds the result. Whatever may alter the
 * colours behind its back clears known_, so the next setter call sends them in full.
 */
#include "terminal/terminal.h"

#include "host/platform.h"
#include "text/text.h"

namespace korvan::doorkit {
namespace {

// DOS colour index (0..7) to the digit of the ANSI SGR colour.
constexpr char kAnsiColour[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

constexpr char kEsc = '\x1b';
constexpr char kAvatarCommand = '\x16';  // ^V
constexpr char kAvatarClear = '\x0c';    // ^L
constexpr std::uint8_t kAvatarClearAttribute = 3;

bool MayChangeState(std::string_view text) {
  for (char c : text) {
    if (c == kEsc || c == kAvatarCommand || c == kAvatarClear || c == '\x19') return true;
  }
  return false;
}

}  // namespace

void Terminal::SetEmulation(Emulation emulation) {
  emulation_ = emulation;
  Forget();
}

void Terminal::GotoXY(int column, int row) {
  if (emulation_ == Emulation::kPlain) return;
  if (column < 1) column = 1;
  if (row < 1) row = 1;
  if (emulation_ == Emulation::kAvatar) {
    // One byte each: AVATAR cannot address beyond 255.
    std::string bytes{kAvatarCommand, '\x08', static_cast<char>(row > 255 ? 255 : row),
                      static_cast<char>(column > 255 ? 255 : column)};
    sink_->Write(bytes);
  } else {
    sink_->Write(std::string(1, kEsc) + "[" + std::to_string(row) + ";" + std::to_string(column) +
                 "H");
  }
}

void Terminal::Clear() {
  if (emulation_ == Emulation::kPlain) return;
  if (emulation_ == Emulation::kAvatar) {
    sink_->Write(std::string(1, kAvatarClear));
    // The colours last set stay stored, so they return only with the next setter call:
    // SetForeground(7) differs from 3 and is sent, SetForeground(3) on background 0 sends nothing.
    known_ = kAvatarClearAttribute;
  } else {
    sink_->Write("\x1b[2J\x1b[H");
  }
}

void Terminal::SetForeground(std::uint8_t code) {
  foreground_ = code;
  SendAttribute();
}

void Terminal::SetBackground(std::uint8_t code) {
  background_ = static_cast<std::uint8_t>(code % 8);
  SendAttribute();
}

void Terminal::SendAttribute() {
  if (emulation_ == Emulation::kPlain) return;
  bool blink = foreground_ > 15;
  std::uint8_t colour = static_cast<std::uint8_t>(foreground_ % 16);
  // Code 20 on background 1 gives 0x10 | 4 | 0x80 = 0x94: AVATAR gets ^V^A 0x14 and then ^V^B,
  // ANSI gets ESC[0;5;31;44m.
  auto attribute = static_cast<std::uint16_t>((background_ << 4) | colour | (blink ? 0x80 : 0));
  if (known_ && *known_ == attribute) return;
  if (emulation_ == Emulation::kAvatar) {
    std::string bytes{kAvatarCommand, '\x01', static_cast<char>(attribute & 0x7f)};
    if (blink) bytes += std::string{kAvatarCommand, '\x02'};
    sink_->Write(bytes);
  } else {
    // A reset first: ANSI.SYS and the terminals modelled on it know no SGR 22
    // or 25, so bold and blinking end only with a reset.
    std::string sgr = "\x1b[0;";
    if (colour & 8) sgr += "1;";
    if (blink) sgr += "5;";
    sgr += '3';
    sgr += kAnsiColour[colour & 7];
    sgr += ";4";
    sgr += kAnsiColour[background_ & 7];
    sgr += 'm';
    sink_->Write(sgr);
  }
  known_ = attribute;
}

void Terminal::Write(std::string_view text) {
  if (MayChangeState(text)) Forget();
  Send(text);
}

// Needs no Forget: with ESC and the AVATAR command bytes blanked, the text cannot change a colour.
void Terminal::WriteData(std::string_view text) { Send(FilterControls(text)); }

void Terminal::LineEnd() { Send(emulation_ == Emulation::kPlain ? "\n" : "\r\n"); }

void Terminal::WriteRaw(std::string_view bytes) {
  Forget();
  Send(bytes);
}

void Terminal::Send(std::string_view bytes) {
  if (emulation_ != Emulation::kPlain) {
    sink_->Write(bytes);
    return;
  }
  // A LF that no CR precedes ends the line as the host's text does.
  std::string text;
  const std::string_view lineEnd = HostLineEnd();
  for (char c : bytes) {
    if (c == '\n' && !afterReturn_) {
      text += lineEnd;
    } else {
      text += c;
    }
    // Kept across calls, so a CR ending one call and a LF opening the next still pass as one pair.
    afterReturn_ = c == '\r';
  }
  if (!stamp_) {
    sink_->Write(text);
    return;
  }
  std::string_view rest = text;
  // Cuts after each LF: "ab\n\ncd" goes out as stamp, "ab\n", stamp, "cd". The unfinished "cd"
  // clears atLineStart_, so the next call continues that line without a second stamp.
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::size_t length = end == std::string_view::npos ? rest.size() : end + 1;
    const std::string_view piece = rest.substr(0, length);
    rest.remove_prefix(length);
    if (atLineStart_) {
      if (piece == "\n" || piece == "\r\n") continue;  // an empty line
      sink_->Write(stamp_());
    }
    sink_->Write(piece);
    atLineStart_ = end != std::string_view::npos;
    if (atLineStart_) sink_->Flush();
  }
}

}  // namespace korvan::doorkit
