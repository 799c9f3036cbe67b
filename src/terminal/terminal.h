#pragma once
// The terminal layer: cursor positioning, clearing and colours in ANSI or
// AVATAR, over a byte sink. Every screen, prompt and progress line writes
// through a Terminal; nothing below the frame writes to std::cout.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvan::doorkit {

// kPlain is text alone, for a log or a pipe: no cursor positions, no
// colours, no clearing, lines ended as the host's text files end them (LF;
// CR LF on Windows).
enum class Emulation { kAnsi, kAvatar, kPlain };

// Where the terminal's bytes go: the caller's line, the local screen, a
// string in a test.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::string_view bytes) = 0;
  virtual void Flush() {}
  // Serves what lies behind the sink during long work; false once it is
  // gone (Terminal::KeepAlive).
  virtual bool KeepAlive() { return true; }
};

class StringSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  const std::string& bytes() const { return bytes_; }
  void Clear() { bytes_.clear(); }

 private:
  std::string bytes_;
};

class Terminal {
 public:
  Terminal(ByteSink& sink, Emulation emulation) : sink_(&sink), emulation_(emulation) {}

  Emulation emulation() const { return emulation_; }
  void SetEmulation(Emulation emulation);
  // A plain terminal that is a log: every line it sends (Pass's too) begins
  // with what `stamp` gives (the time), empty lines are left out, and each
  // line goes out at its end.
  void StampLines(std::function<std::string()> stamp) { stamp_ = std::move(stamp); }

  // Column and row count from 1 (ANSI ESC[row;colH, AVATAR ^V^H row col).
  void GotoXY(int column, int row);
  // ANSI ESC[2J ESC[H; AVATAR ^L (which also resets the attribute to 3).
  void Clear();
  // Colour codes: 0..15 the text colours, above 15 (code mod 16) blinking.
  void SetForeground(std::uint8_t code);
  // The background takes code mod 8.
  void SetBackground(std::uint8_t code);

  // The program's own text, bytes as they stand (the title banner and the
  // speed bars carry ANSI sequences of their own).
  void Write(std::string_view text);
  // Text taken from a data file: characters 1..31 and 127 are written as
  // blanks. NUL bytes stay.
  void WriteData(std::string_view text);
  // CR LF (plain: the host's line end, HostLineEnd; a LF in the text of a
  // plain terminal is one too).
  void LineEnd();
  // Bytes of a screen file, sent as they are; what the terminal shows
  // afterwards (colour, cursor) is no longer known.
  void WriteRaw(std::string_view bytes);

  // Bytes that another terminal of this emulation wrote and that set no
  // colour (cursor positions and text, such as a scan's progress lines
  // written aside): sent as they are, and the colours this terminal knows
  // stay known.
  void Pass(std::string_view bytes) { Send(bytes); }

  void Flush() { sink_->Flush(); }
  // Long work that waits for no key (a fresh analysis) calls this now and
  // then: a door session is served (door.h, Door::KeepAlive). False once the
  // session has ended, and the work is then to be given up; a terminal
  // without a session is always alive.
  bool KeepAlive() { return sink_->KeepAlive(); }

 private:
  void SendAttribute();
  void Forget() { known_.reset(); }
  // Every byte of text goes out here (a log's stamps are added here).
  void Send(std::string_view bytes);

  ByteSink* sink_;
  Emulation emulation_;
  std::uint8_t foreground_ = 7;  // colour code as set (may be > 15)
  std::uint8_t background_ = 0;  // 0..7
  // The attribute the terminal is known to show (colour code and
  // background), when the terminal's state is known.
  std::optional<std::uint16_t> known_;
  std::function<std::string()> stamp_;
  bool atLineStart_ = true;   // of a stamped log: the next byte starts a line
  bool afterReturn_ = false;  // of a plain terminal: the last byte sent was a CR
};

}  // namespace korvan::doorkit
