#pragma once

// Date-times of cells: days since 1899-12-30 as a double, the fraction being the time of day.

#include <cstdint>
#include <string>
#include <string_view>

#include "tabrix/locale_info.h"

namespace velmora::tabrix {

struct rDateTimeParts {
  int Year = 0, Month = 0, Day = 0;
  int Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
  int DayOfWeek = 0;  // 0 = Sunday
};

// Day 1 of year 1 and the last day of year 9999: the range that has a calendar date.
inline constexpr double kMinDateTime = -693593.0;
inline constexpr double kMaxDateTime = 2958466.0;

// False for NaN and for values outside the calendar range.
bool DecodeDateTime(double v, rDateTimeParts& p);
// The value of a date and time; false when a part is out of its range.
bool TryEncodeDateTime(const rDateTimeParts& p, double& v);
double EncodeDate(int year, int month, int day);

// Day, month and year in the locale's order and separator, optionally followed by a time
// "hh:nn" or "hh:nn:ss"; or only a time. A four-digit first number is always the year.
// Two-digit years below 50 are 20xx, others 19xx. False when the text is no date-time.
bool TryTextToDateTime(std::string_view s, const rLocaleInfo& li, double& v);

// Patterns: "dd" day, "mm" month, "yyyy"/"yy" year, "hh" hour 0-23, "nn" minute, "ss" second,
// "ddd" the locale's short day name, every other character as it is. The value must decode.
std::string FormatDateTimePattern(std::string_view pattern, const rDateTimeParts& p, const rLocaleInfo& li);
// The locale's date, followed by a blank and the time "hh:nn:ss" unless it is midnight.
std::string LocaleDateTimeText(const rDateTimeParts& p, const rLocaleInfo& li);

}  // namespace velmora::tabrix
