/*
 * Converts between day-count doubles, calendar parts and text. All conversions go through two
 * integer routines that map civil dates to days from 1970-01-01 and back; kEpochDays shifts that
 * count to the cell epoch. Parsing gathers number runs, assigns them to parts by the locale's
 * order and leaves the range checks to TryEncodeDateTime, while the formatters work on parts that
 * DecodeDateTime has already filled. Encoding and decoding must agree that before the epoch the
 * time of day moves the value away from zero.
 */
#include "tabrix/date_time.h"

#include <cmath>
#include <vector>

namespace velmora::tabrix {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as months of the previous year, so the leap day comes last in the
  // shifted year and the month lengths follow one formula.
  y -= m <= 2;
  // Rounds toward minus infinity: year -1 belongs to era -1. Plain division would give era 0 and a
  // negative year of era, which the unsigned cast would turn into a huge number.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year counted from 1 March as 0: March gives month number 0, January 10, and (153 *
  // 10 + 2) / 5 = 306 days lie before 1 January.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same era split and March-based year.
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out of the day of the era before dividing by 365, so the last day of a
  // leap year does not slip into the next year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February go back to the calendar year that DaysFromCivil took them from.
  y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

// Comes to -25569; adding it turns a cell's day number into days from 1970-01-01.
const std::int64_t kEpochDays = DaysFromCivil(1899, 12, 30);

bool IsLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m must be 1 to 12, as it indexes the table unchecked.
int DaysInMonth(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Writes the last two digits of a non-negative number, zero-padded: 7 gives "07", 123 gives "23".
void Append2(std::string& out, int v) {
  out += static_cast<char>('0' + (v / 10) % 10);
  out += static_cast<char>('0' + v % 10);
}

void Append4(std::string& out, int v) {
  Append2(out, v / 100);
  Append2(out, v % 100);
}

// Splits a text into runs of digits; the separators between them are returned too.
struct tNumberRun {
  int value = 0;
  // Kept beside the value because "26" and "0026" are equal numbers but different years.
  std::size_t digits = 0;
};

}  // namespace

bool DecodeDateTime(double v, rDateTimeParts& p) {
  // Written as a negated range so that NaN, which fails every comparison, is refused too.
  if (!(v >= kMinDateTime && v < kMaxDateTime)) return false;
  std::int64_t days;
  std::int64_t ms;
  if (v >= 0) {
    // Rounding the whole value before splitting lets a time just below midnight carry into the
    // next day: 1.9999999999 becomes day 2, 00:00.
    const auto total = static_cast<std::int64_t>(std::llround(v * static_cast<double>(kMsPerDay)));
    days = total / kMsPerDay;
    ms = total % kMsPerDay;
  } else {
    // Before the epoch the day counts toward zero and the fraction is still the time of day.
    days = static_cast<std::int64_t>(std::trunc(v));
    // For -1.25 the day is -1 and the time 0.25, that is 1899-12-29 06:00.
    ms = std::llround(std::fabs(v - static_cast<double>(days)) * static_cast<double>(kMsPerDay));
    // Rounding up to a full day is held at the last millisecond, so Hour never becomes 24.
    if (ms >= kMsPerDay) ms = kMsPerDay - 1;
  }
  const std::int64_t unixDays = days + kEpochDays;
  CivilFromDays(unixDays, p.Year, p.Month, p.Day);
  // Rounding can carry a value just under the upper limit into year 10000. The date parts of p are
  // already overwritten then.
  if (p.Year < 1 || p.Year > 9999) return false;
  // The remainder is negative for days before 1970; adding 7 keeps the result in 0 to 6. Day 0 of
  // the cells, -25569, gives (-5 + 7 + 4) % 7 = 6, a Saturday.
  p.DayOfWeek = static_cast<int>(((unixDays % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  p.Hour = static_cast<int>(ms / 3600000);
  p.Minute = static_cast<int>(ms / 60000 % 60);
  p.Second = static_cast<int>(ms / 1000 % 60);
  p.MilliSecond = static_cast<int>(ms % 1000);
  return true;
}

bool TryEncodeDateTime(const rDateTimeParts& p, double& v) {
  // Year and month are tested first, since DaysInMonth relies on a valid month. On failure v stays
  // untouched.
  if (p.Year < 1 || p.Year > 9999 || p.Month < 1 || p.Month > 12 || p.Day < 1 || p.Day > DaysInMonth(p.Year, p.Month))
    return false;
  if (p.Hour < 0 || p.Hour > 23 || p.Minute < 0 || p.Minute > 59 || p.Second < 0 || p.Second > 59 ||
      p.MilliSecond < 0 || p.MilliSecond > 999)
    return false;
  const double days = static_cast<double>(
      DaysFromCivil(p.Year, static_cast<unsigned>(p.Month), static_cast<unsigned>(p.Day)) - kEpochDays);
  const double time = (p.Hour * 3600000.0 + p.Minute * 60000.0 + p.Second * 1000.0 + p.MilliSecond) / kMsPerDay;
  // Mirrors DecodeDateTime: day -1 at 06:00 is -1.25, not -0.75.
  v = days >= 0 ? days + time : days - time;
  return true;
}

// An impossible date such as 29 February 2023 gives 0, which is also the value of 1899-12-30.
double EncodeDate(int year, int month, int day) {
  rDateTimeParts p;
  p.Year = year;
  p.Month = month;
  p.Day = day;
  double v = 0;
  TryEncodeDateTime(p, v);
  return v;
}

bool TryTextToDateTime(std::string_view s, const rLocaleInfo& li, double& v) {
  // Numbers of the text and whether a time separator stood before each.
  std::vector<tNumberRun> date, time;
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < s.size() && s[i] == ' ') ++i;
  };
  auto readNumber = [&](tNumberRun& run) {
    // Nine digits at most keep the value within int; a tenth stays unread for the code that
    // follows.
    std::size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 9) run.value = run.value * 10 + (s[i++] - '0');
    run.digits = i - start;
    return run.digits > 0;
  };
  // An empty separator must not match, or it would match at every position.
  auto startsWith = [&](const std::string& sep) { return !sep.empty() && s.substr(i, sep.size()) == sep; };
  skipBlanks();
  // Leading numbers up to the first blank, or a time when a time separator follows the first.
  bool timeOnly = false;
  {
    // Looks past the first number to tell a time from a date, then goes back so that the loops
    // below read it again.
    std::size_t save = i;
    tNumberRun first;
    if (!readNumber(first)) return false;
    timeOnly = startsWith(li.TimeSeparator) || (i < s.size() && s[i] == ':');
    i = save;
  }
  if (!timeOnly) {
    for (;;) {
      tNumberRun run;
      if (!readNumber(run)) return false;
      date.push_back(run);
      if (date.size() == 3) break;
      // The locale's separator comes first so that one of several characters is consumed whole;
      // the usual three work in any locale.
      if (startsWith(li.DateSeparator)) {
        i += li.DateSeparator.size();
      } else if (i < s.size() && (s[i] == '.' || s[i] == '/' || s[i] == '-')) {
        ++i;
      } else {
        break;
      }
    }
    if (date.size() < 2) return false;
    // A trailing separator after the year, as in "15.12.2026.", is not accepted.
    skipBlanks();
  }
  // Whatever follows the date must be a complete time up to the end of the text.
  if (i < s.size()) {
    for (;;) {
      tNumberRun run;
      if (!readNumber(run)) return false;
      time.push_back(run);
      if (time.size() == 3) break;
      if (startsWith(li.TimeSeparator)) {
        i += li.TimeSeparator.size();
      } else if (i < s.size() && s[i] == ':') {
        ++i;
      } else {
        break;
      }
    }
    // An hour alone is no time, with or without a date before it.
    if (time.size() < 2 && !timeOnly) return false;
    if (timeOnly && time.size() < 2) return false;
    skipBlanks();
    if (i < s.size()) return false;
  }
  rDateTimeParts p;
  // Day 0 of the cells, so "06:00" becomes exactly 0.25.
  if (date.empty()) {
    p.Year = 1899;
    p.Month = 12;
    p.Day = 30;
  } else {
    tDateOrder order = date[0].digits == 4 ? tDateOrder::doYMD : li.DateOrder;
    int year = 0, month = 0, day = 0;
    std::size_t yearDigits = 4;
    if (date.size() == 2) {
      // Day and month of the current year is not taken: a date needs its year.
      return false;
    }
    switch (order) {
      case tDateOrder::doDMY:
        day = date[0].value, month = date[1].value, year = date[2].value, yearDigits = date[2].digits;
        break;
      case tDateOrder::doMDY:
        month = date[0].value, day = date[1].value, year = date[2].value, yearDigits = date[2].digits;
        break;
      case tDateOrder::doYMD:
        year = date[0].value, month = date[1].value, day = date[2].value, yearDigits = date[0].digits;
        break;
    }
    // Goes by the digits written: "49" is 2049 and "50" is 1950, but "0049" stays year 49.
    if (yearDigits <= 2) year += year < 50 ? 2000 : 1900;
    p.Year = year;
    p.Month = month;
    p.Day = day;
  }
  if (!time.empty()) {
    p.Hour = time[0].value;
    p.Minute = time.size() > 1 ? time[1].value : 0;
    p.Second = time.size() > 2 ? time[2].value : 0;
  }
  // Refuses what was read but cannot exist, such as month 13 or 24:00.
  return TryEncodeDateTime(p, v);
}

std::string FormatDateTimePattern(std::string_view pattern, const rDateTimeParts& p, const rLocaleInfo& li) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size();) {
    std::string_view rest = pattern.substr(i);
    // Longer patterns are tested before their prefixes, otherwise "ddd" would print the day number
    // and a "d". "dddd" gives the day name followed by "d".
    if (rest.starts_with("ddd")) {
      out += li.ShortDayNames[static_cast<std::size_t>(p.DayOfWeek) % 7];
      i += 3;
    } else if (rest.starts_with("dd")) {
      Append2(out, p.Day);
      i += 2;
    } else if (rest.starts_with("mm")) {
      Append2(out, p.Month);
      i += 2;
    } else if (rest.starts_with("yyyy")) {
      Append4(out, p.Year);
      i += 4;
    } else if (rest.starts_with("yy")) {
      Append2(out, p.Year % 100);
      i += 2;
    } else if (rest.starts_with("hh")) {
      Append2(out, p.Hour);
      i += 2;
    } else if (rest.starts_with("nn")) {
      Append2(out, p.Minute);
      i += 2;
    } else if (rest.starts_with("ss")) {
      Append2(out, p.Second);
      i += 2;
    } else {
      out += pattern[i++];
    }
  }
  return out;
}

std::string LocaleDateTimeText(const rDateTimeParts& p, const rLocaleInfo& li) {
  std::string out;
  auto part = [&](char c) {
    if (c == 'd') Append2(out, p.Day);
    if (c == 'm') Append2(out, p.Month);
    if (c == 'y') Append4(out, p.Year);
  };
  const char* order = li.DateOrder == tDateOrder::doDMY ? "dmy" : li.DateOrder == tDateOrder::doMDY ? "mdy" : "ymd";
  for (int k = 0; k < 3; ++k) {
    if (k) out += li.DateSeparator;
    part(order[k]);
  }
  // Milliseconds count here although they are not printed: half a second past midnight shows as
  // 00:00:00.
  if (p.Hour || p.Minute || p.Second || p.MilliSecond) {
    out += ' ';
    Append2(out, p.Hour);
    out += li.TimeSeparator;
    Append2(out, p.Minute);
    out += li.TimeSeparator;
    Append2(out, p.Second);
  }
  return out;
}

}  // namespace velmora::tabrix
