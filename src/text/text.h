#pragma once
// The kit's text helpers. Texts are bytes in code page 437; a std::string may
// hold NUL bytes where a Part keeps them.

#include <cstdint>
#include <string>
#include <string_view>

namespace korvan::doorkit {

// Texts hold at most this many characters.
constexpr std::size_t kMaxText = 255;

// Drops characters 0, 9, 32 and 255 at both ends: TrimmedView as a view into
// `text`, Trim as a copy. TrimmedView is inline: the scans call it for every
// record.
inline bool IsTrimmed(char c) {
  auto u = static_cast<unsigned char>(c);
  return u == 0 || u == 9 || u == 32 || u == 255;
}
inline std::string_view TrimmedView(std::string_view text) {
  while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
  return text;
}
std::string Trim(std::string_view text);

// a-z and the eight CP437 letters 129, 130, 132, 134, 135, 145, 148, 164 to
// their capitals; every other character unchanged.
char UpperCase(char c);
std::string UpperCase(std::string_view text);
// True when the two texts are equal after the upper-case above: how a
// caller's name is matched, since BBS packages write it in capitals in
// DORINFOn.DEF and in some DOOR.SYS files.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// A-Z to a-z; every other character unchanged (for names matched without
// regard to case).
constexpr char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Pads with `fill` to `width`, after the text (PadRight) or before it
// (PadLeft); a longer text is returned unchanged.
std::string PadRight(std::string_view text, std::size_t width, char fill = ' ');
std::string PadLeft(std::string_view text, std::size_t width, char fill = ' ');

// A whole number right-aligned in `width` columns; a wider number takes the
// room it needs (width 0: the digits alone).
std::string FormatInt(std::int64_t value, std::size_t width);

// The characters before the first NUL, at most 255.
std::string TextFromArray(std::string_view array);

// Texts taken from data files (names, cities, CONFIG.PRO texts) are shown
// with characters 1..31 and 127 turned into blanks, so that no control or
// escape sequence stored in a file reaches a caller's terminal. NUL stays.
std::string FilterControls(std::string_view text);

// Cuts text to `length` characters.
std::string Cut(std::string_view text, std::size_t length);

}  // namespace korvan::doorkit
