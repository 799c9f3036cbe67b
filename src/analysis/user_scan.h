#pragma once
// The birthday step of the user scan, open to tests.

#include <string_view>

#include "host/clock.h"
#include "proboard/user_dates.h"
#include "store/statistics.h"

namespace korvan {

// AddBirthday: files the user into the table when the birthday lies within
// the coming seven days of `today` (months counted as 30 days, no wrap at the
// end of the year) and the user is not excluded. `name` is the user name as
// stored (cut to 23 characters here); the date text shows the four-digit
// year, "DD.MM.YYYY".
void AddBirthday(std::string_view name, const UserDate& birthDate, bool isExcluded,
                 const doorkit::DateTime& today, BirthdayTable& table);

}  // namespace korvan
