/*
 * Trims, capitalises, compares, pads and cuts texts byte by byte. The functions share no state,
 * and those that return a text return a copy, so the result does not depend on the input's
 * lifetime.
 */
#include "text/text.h"

namespace korvan::doorkit {
std::string Trim(std::string_view text) { return std::string(TrimmedView(text)); }

char UpperCase(char c) {
  // Where char is signed, letters above 127 are negative and would match none of the cases below.
  auto u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 'a' + 'A');
  switch (u) {
    case 129:
      return static_cast<char>(154);
    case 130:
      return static_cast<char>(144);
    case 132:
      return static_cast<char>(142);
    case 134:
      return static_cast<char>(143);
    case 135:
      return static_cast<char>(128);
    case 145:
      return static_cast<char>(146);
    case 148:
      return static_cast<char>(153);
    case 164:
      return static_cast<char>(165);
    default:
      return c;
  }
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperCase(c);
  return out;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  // Capitals replace letters byte for byte, so texts of different length can never match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperCase(a[i]) != UpperCase(b[i])) return false;
  }
  return true;
}

std::string PadRight(std::string_view text, std::size_t width, char fill) {
  std::string out(text);
  // The test also guards the unsigned subtraction, which would wrap to a huge count for a longer
  // text.
  if (out.size() < width) out.append(width - out.size(), fill);
  return out;
}

std::string PadLeft(std::string_view text, std::size_t width, char fill) {
  std::string out(text);
  if (out.size() < width) out.insert(0, width - out.size(), fill);
  return out;
}

std::string FormatInt(std::int64_t value, std::size_t width) {
  // The sign counts towards the width: -5 in width 4 gives two blanks and "-5".
  return PadLeft(std::to_string(value), width);
}

std::string TextFromArray(std::string_view array) {
  std::size_t nul = array.find('\0');
  // Without a NUL, find gives npos and substr takes the whole array.
  std::string_view text = array.substr(0, nul);
  return std::string(text.substr(0, kMaxText));
}

std::string FilterControls(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    auto u = static_cast<unsigned char>(c);
    // Replacing instead of removing keeps the length, so columns stay aligned.
    if ((u >= 1 && u <= 31) || u == 127) c = ' ';
  }
  return out;
}

std::string Cut(std::string_view text, std::size_t length) {
  return std::string(text.substr(0, length));
}

}  // namespace korvan::doorkit
