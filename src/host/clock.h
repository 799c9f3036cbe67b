#pragma once
// The system clock, behind an interface so that tests can fix "now".

#include <cstdint>

namespace korvan::doorkit {

struct DateTime {
  std::uint16_t year = 0;       // four digits
  std::uint16_t month = 0;      // 1..12
  std::uint16_t day = 0;        // 1..31
  std::uint16_t dayOfWeek = 0;  // 0 = Sunday
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Local date and time.
  virtual DateTime Now() const = 0;
};

class SystemClock : public Clock {
 public:
  DateTime Now() const override;
};

// A clock that always says the same time: for tests and the screen shots.
class FixedClock : public Clock {
 public:
  explicit FixedClock(DateTime now) : now_(now) {}
  DateTime Now() const override { return now_; }

 private:
  DateTime now_;
};

}  // namespace korvan::doorkit
