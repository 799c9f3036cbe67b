#pragma once
// Standard error as the sysop reads it: the lines pass the control filter
// of what a caller sees (text.h, FilterControls: characters 1..31 and 127
// become blanks; only the line feed that ends a line passes), so that no
// escape sequence stored in a data file, a path or a drop file reaches the
// sysop's terminal or log as one.

#include <ostream>
#include <streambuf>

namespace korvan::doorkit {

class DiagnosticStream : public std::ostream {
 public:
  // Writes, filtered, to `target` (std::cerr).
  explicit DiagnosticStream(std::ostream& target);

 private:
  class Filter : public std::streambuf {
   public:
    explicit Filter(std::streambuf* target) : target_(target) {}

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override { return target_->pubsync(); }

   private:
    std::streambuf* target_;
  };

  Filter filter_;
};

}  // namespace korvan::doorkit
