/*
 * Judges single values of an interchange: numbers, dates and times, and the characters a syntax
 * level allows. Numbers are classified in one pass that counts digits and marks. Dates go through
 * one digit reader that signals failure with -1, and then through shared calendar rules. A format
 * code is looked up in a sorted table whose field letters drive both the length check and the
 * field-by-field check. Repertoires are constant tables that combine an ASCII bitmap with sorted
 * Unicode ranges. There is no mutable shared state, so calls may come in any order.
 */
#include "message/value_rules.h"

#include <algorithm>

#include "message/utf8_scan.h"

namespace velmora::message {

namespace {

// A plain comparison also takes negative char values, for which std::isdigit is undefined, and
// does not depend on the locale.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The number of n digits at text[at], or -1 when one of them is no digit.
int Digits(std::string_view text, std::size_t at, std::size_t n) {
  // The caller must ensure that at + n lies within text, since nothing here checks it. Callers
  // read at most four digits, so the int cannot overflow.
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (!IsDigit(text[i])) return -1;
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

// Gregorian rule: 1900 is no leap year, 2000 is one. Year 0 counts as one too, so CCYYMMDD accepts
// 00000229.
bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days of a month; a year below 0 means "not known", which lets 29 February pass.
int DaysInMonth(int month, int year) {
  // The month must already be 1..12, because it indexes the array unchecked. Both callers test the
  // month first.
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && (year < 0 || IsLeapYear(year))) return 29;
  return kDays[month - 1];
}

// YY read in the window 1971..2070: for leap years only YY % 4 matters, and 00 is 2000.
int YearOfYY(int yy) {
  return yy <= 70 ? 2000 + yy : 1900 + yy;
}

// The month test stands before DaysInMonth, so a bad month never reaches its array. A month or day
// of -1 from Digits fails the lower bounds. 2023-02-29 fails because that February has 28 days.
bool IsDate(int year, int month, int day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(month, year);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Numeric values

tNumericCheck CheckNumeric(std::string_view value, char32_t declaredDecimalMark) {
  tNumericCheck check;
  // Digits are counted apart on each side of the first mark, so that a missing digit can be told
  // by side. "-18.0" gives before 2, after 1, marks 1 and a Length of 3.
  std::size_t before = 0, after = 0, marks = 0;
  bool invalidCharacter = false, misplacedSign = false;
  // The index moves by whole characters, not bytes, so a mark or an invalid character of several
  // bytes is judged once.
  for (std::size_t i = 0; i < value.size();) {
    const char c = value[i];
    std::size_t len = 1;
    if (IsDigit(c)) {
      ++(marks == 0 ? before : after);
    } else if (c == '-') {
      // Only a minus at offset 0 is a sign. In "1-2" it stands at offset 1, which makes the value
      // not a number.
      misplacedSign |= i != 0;
    } else if (c == '.' || c == ',' || static_cast<char32_t>(static_cast<unsigned char>(c)) == declaredDecimalMark) {
      // Comma, full stop and the declared mark share one counter, so "1.234,5" has two marks and
      // is not a number.
      ++marks;
    } else if (static_cast<unsigned char>(c) >= 0x80 && declaredDecimalMark >= 0x80 &&
               utf8::Decode(value, i, len) == declaredDecimalMark) {
      // Decode has set len to the bytes of the character, so the step below passes the whole mark.
      ++marks;
    } else {
      invalidCharacter = true;
      // Skips the whole character, so that its remaining bytes are not judged on their own and the
      // digits after it still count toward Length.
      len = utf8::CharLen(value, i);
    }
    i += len;
  }
  // Set before the result is chosen, so that a faulty value reports its digit count too.
  check.Length = before + after;
  // The order decides which fault is reported when several apply. An invalid character comes
  // first. A lone "." has no digit at all and is therefore not a number, rather than a number
  // missing a digit before its mark.
  if (invalidCharacter)
    check.Result = tNumericResult::nrInvalidCharacter;
  else if (check.Length == 0 || marks > 1 || misplacedSign)
    check.Result = tNumericResult::nrNotANumber;
  else if (marks == 1 && before == 0)
    check.Result = tNumericResult::nrMissingDigitBeforeMark;
  else if (marks == 1 && after == 0)
    check.Result = tNumericResult::nrMissingDigitAfterMark;
  else
    check.Result = tNumericResult::nrOk;
  return check;
}

// ---------------------------------------------------------------------------------------
// Service segment dates and times

bool IsDateYYMMDD(std::string_view value) {
  if (value.size() != 6) return false;
  const int yy = Digits(value, 0, 2), month = Digits(value, 2, 2), day = Digits(value, 4, 2);
  // The test of yy must come before YearOfYY, which would turn -1 into 1999, a plausible year.
  return yy >= 0 && IsDate(YearOfYY(yy), month, day);
}

bool IsDateCCYYMMDD(std::string_view value) {
  if (value.size() != 8) return false;
  const int year = Digits(value, 0, 4), month = Digits(value, 4, 2), day = Digits(value, 6, 2);
  // A negative year means "not known" to DaysInMonth, so without this test "20x30229" would pass
  // as 29 February.
  return year >= 0 && IsDate(year, month, day);
}

bool IsTimeHHMM(std::string_view value) {
  if (value.size() != 4) return false;
  const int hour = Digits(value, 0, 2), minute = Digits(value, 2, 2);
  // The lower bounds also catch the -1 that Digits returns for a non-digit.
  return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59;
}

bool IsServiceDate(std::string_view value, int syntaxVersion) {
  // For an unknown version both forms are tried. They need 6 and 8 characters, so a value can
  // match only one of them.
  if (syntaxVersion >= 1 && syntaxVersion <= 3) return IsDateYYMMDD(value);
  if (syntaxVersion >= 4) return IsDateCCYYMMDD(value);
  return IsDateYYMMDD(value) || IsDateCCYYMMDD(value);
}

// ---------------------------------------------------------------------------------------
// Date, time and period values by format code

namespace {

// A format as a sequence of fields, one letter each:
//   C CCYY   Y YY   c CC (century)   M month   D day of month   J day of year (DDD)
//   h hour   m minute   s second   f millisecond (FFF)
//   W week of year   w week of month (1..5)   d weekday (1..7)
//   S semester (1..2)   Q quarter (1..4)   P four-month period (1..3)   A ten-day period (1..3)
//   B half month (1..2)   n shift (1..9)   p period of a day (PP, 00..99)
//   T the letter T   Z offset ZHHMM   z time zone ZZZ (not interpreted)
//   -  the boundary between the two halves of a period
struct rDateFormat {
  // The numeric value of the format code. Rows are found by it through binary search.
  int Code;
  // Only handed to the caller for error texts; the check itself goes by Fields. The two may
  // differ: 501 has the picture HHMMHHMM, but its fields hm-hm mark where the halves meet.
  std::string_view Picture;
  // The letters give the expected length through FieldWidth and the order in which the value is
  // read. In a period both halves have the same letters, and only the first half is used for
  // checking.
  std::string_view Fields;
};

// Sorted by code.
constexpr rDateFormat kDateFormats[] = {
    {2, "DDMMYY", "DMY"},
    {3, "MMDDYY", "MDY"},
    {4, "DDMMCCYY", "DMC"},
    {5, "DDMMCCYYHHMM", "DMChm"},
    {6, "CCYYMMB", "CMB"},
    {7, "CCYYMMW", "CMw"},
    {8, "CCYYMMDDS", "CMDn"},
    {9, "CCYYMMDDPP", "CMDp"},
    {10, "CCYYMMDDTHHMM", "CMDThm"},
    {101, "YYMMDD", "YMD"},
    {102, "CCYYMMDD", "CMD"},
    {103, "YYWWD", "YWd"},
    {105, "YYDDD", "YJ"},
    {106, "MMDD", "MD"},
    {107, "DDD", "J"},
    {108, "WW", "W"},
    {109, "MM", "M"},
    {110, "DD", "D"},
    {201, "YYMMDDHHMM", "YMDhm"},
    {202, "YYMMDDHHMMSS", "YMDhms"},
    {203, "CCYYMMDDHHMM", "CMDhm"},
    {204, "CCYYMMDDHHMMSS", "CMDhms"},
    {205, "CCYYMMDDHHMMZHHMM", "CMDhmZ"},
    {206, "YYMMDDHHMMZHHMM", "YMDhmZ"},
    {207, "YYMMDDHHMMSSZHHMM", "YMDhmsZ"},
    {208, "CCYYMMDDHHMMSSZHHMM", "CMDhmsZ"},
    {209, "HHMMSSZHHMM", "hmsZ"},
    {210, "HHMMSSZHHMM-HHMMSSZHHMM", "hmsZ-hmsZ"},
    {301, "YYMMDDHHMMZZZ", "YMDhmz"},
    {302, "YYMMDDHHMMSSZZZ", "YMDhmsz"},
    {303, "CCYYMMDDHHMMZZZ", "CMDhmz"},
    {304, "CCYYMMDDHHMMSSZZZ", "CMDhmsz"},
    {305, "MMDDHHMM", "MDhm"},
    {306, "DDHHMM", "Dhm"},
    {307, "CCYYMMDDHHMMSSFFF", "CMDhmsf"},
    {308, "CCYYMMDDHHMMZZZ-CCYYMMDDHHMMZZZ", "CMDhmz-CMDhmz"},
    {401, "HHMM", "hm"},
    {402, "HHMMSS", "hms"},
    {404, "HHMMSSZZZ", "hmsz"},
    {406, "ZHHMM", "Z"},
    {501, "HHMMHHMM", "hm-hm"},
    {502, "HHMMSS-HHMMSS", "hms-hms"},
    {503, "HHMMSSZZZ-HHMMSSZZZ", "hmsz-hmsz"},
    {600, "CC", "c"},
    {601, "YY", "Y"},
    {602, "CCYY", "C"},
    {603, "YYS", "YS"},
    {604, "CCYYS", "CS"},
    {608, "CCYYQ", "CQ"},
    {609, "YYMM", "YM"},
    {610, "CCYYMM", "CM"},
    {613, "YYMMA", "YMA"},
    {614, "CCYYMMA", "CMA"},
    {615, "YYWW", "YW"},
    {616, "CCYYWW", "CW"},
    {701, "YY-YY", "Y-Y"},
    {702, "CCYY-CCYY", "C-C"},
    {703, "YYS-YYS", "YS-YS"},
    {704, "CCYYS-CCYYS", "CS-CS"},
    {705, "YYPYYP", "YP-YP"},
    {706, "CCYYP-CCYYP", "CP-CP"},
    {707, "YYQ-YYQ", "YQ-YQ"},
    {708, "CCYYQ-CCYYQ", "CQ-CQ"},
    {709, "YYMM-YYMM", "YM-YM"},
    {710, "CCYYMM-CCYYMM", "CM-CM"},
    {713, "YYMMDDHHMM-YYMMDDHHMM", "YMDhm-YMDhm"},
    {715, "YYWW-YYWW", "YW-YW"},
    {716, "CCYYWW-CCYYWW", "CW-CW"},
    {717, "YYMMDD-YYMMDD", "YMD-YMD"},
    {718, "CCYYMMDD-CCYYMMDD", "CMD-CMD"},
    {719, "CCYYMMDDHHMM-CCYYMMDDHHMM", "CMDhm-CMDhm"},
    {720, "DHHMM-DHHMM", "dhm-dhm"},
    {721, "CCYYMMDDHHMMZHHMM-CCYYMMDDHHMMZHHMM", "CMDhmZ-CMDhmZ"},
};

// Demands strictly ascending codes, so a duplicate fails as well as a row out of order.
constexpr bool DateFormatsSorted() {
  for (std::size_t i = 1; i < std::size(kDateFormats); ++i)
    if (kDateFormats[i - 1].Code >= kDateFormats[i].Code) return false;
  return true;
}
// FindDateFormat relies on this order. A new row in the wrong place stops the build instead of
// making some codes unfindable.
static_assert(DateFormatsSorted());

// Returns a pointer into the constant table, or nullptr for a code that is not in it. Codes
// compare as numbers, so "002" finds the same row as "2".
const rDateFormat* FindDateFormat(std::string_view code) {
  if (code.empty() || code.size() > 3) return nullptr;
  const int n = Digits(code, 0, code.size());
  if (n < 0) return nullptr;
  // lower_bound gives the first row whose code is not below n, which need not be equal: 104 lands
  // on the row of 105. The comparison that follows turns this into nullptr.
  const auto* it = std::lower_bound(std::begin(kDateFormats), std::end(kDateFormats), n,
                                    [](const rDateFormat& f, int c) { return f.Code < c; });
  return it != std::end(kDateFormats) && it->Code == n ? it : nullptr;
}

// Number of characters a field letter takes in the value. Letters without a case get two, so a new
// field of another width needs its own case here. The hyphen is no field and must be cut off
// before.
std::size_t FieldWidth(char field) {
  switch (field) {
    case 'C':
      return 4;
    case 'J':
    case 'f':
    case 'z':
      return 3;
    case 'Z':
      return 5;
    case 'w':
    case 'd':
    case 'S':
    case 'Q':
    case 'P':
    case 'A':
    case 'B':
    case 'n':
    case 'T':
      return 1;
    default:
      return 2;
  }
}

// Sum of the field widths, for a whole format or for one half of a period: "CMDhmZ" gives
// 4+2+2+2+2+5 = 17.
std::size_t HalfWidth(std::string_view fields) {
  std::size_t width = 0;
  for (char f : fields) width += FieldWidth(f);
  return width;
}

// Inclusive range of the one- and two-digit fields that are checked alone.
bool InRange(char field, int v) {
  // The defaults admit any value of two digits. A case narrows only the bounds that differ, so
  // minutes and seconds keep 0 as their low end.
  int low = 0, high = 99;
  switch (field) {
    case 'W':
      low = 1, high = 53;
      break;
    case 'w':
      low = 1, high = 5;
      break;
    case 'd':
      low = 1, high = 7;
      break;
    case 'S':
    case 'B':
      low = 1, high = 2;
      break;
    case 'Q':
      low = 1, high = 4;
      break;
    case 'P':
    case 'A':
      low = 1, high = 3;
      break;
    case 'n':
      low = 1, high = 9;
      break;
    case 'm':
    case 's':
      high = 59;
      break;
    default:
      break;  // Y, c, p: any two digits
  }
  return v >= low && v <= high;
}

// One value (or one half of a period) against its fields; text has the fields' width.
bool IsDateOfFields(std::string_view text, std::string_view fields) {
  // -1 means that the format has no such field. Digits that were read are never negative, so the
  // two cannot be confused.
  int year = -1, month = -1, day = -1, dayOfYear = -1, hour = -1;
  // Stays true while the minutes, seconds and milliseconds read so far are zero. It decides at the
  // end whether hour 24 is allowed.
  bool zeroAfterHour = true;
  std::size_t at = 0;
  // Each field is read at the running offset. Year, month, day and hour are only stored here,
  // because their limits depend on fields that may come later.
  for (char field : fields) {
    const std::size_t width = FieldWidth(field);
    int v = 0;
    if (field == 'T') {
      if (text[at] != 'T') return false;
    } else if (field == 'z') {
      // a time zone of three characters, not interpreted
    } else if (field == 'Z') {
      // The sign takes the first of the five characters, then two digits of hours and two of
      // minutes: "+0530" gives h 5 and m 30.
      const int h = Digits(text, at + 1, 2), m = Digits(text, at + 3, 2);
      if ((text[at] != '+' && text[at] != '-') || h < 0 || h > 23 || m < 0 || m > 59) return false;
    } else if ((v = Digits(text, at, width)) < 0) {
      return false;
    } else {
      switch (field) {
        case 'C':
          year = v;
          break;
        case 'Y':
          year = YearOfYY(v);
          break;
        case 'M':
          month = v;
          break;
        case 'D':
          day = v;
          break;
        case 'J':
          dayOfYear = v;
          break;
        case 'h':
          hour = v;
          break;
        case 'f':
          zeroAfterHour &= v == 0;
          break;
        default:
          // Fields that depend on no other field are settled at once.
          if (!InRange(field, v)) return false;
          if (field == 'm' || field == 's') zeroAfterHour &= v == 0;
          break;
      }
    }
    at += width;
  }
  // The calendar tests wait for the end of the loop because the day may precede month and year. In
  // format 2, "290224" passes, as 24 is read as 2024, while "290223" fails. The month goes first,
  // since DaysInMonth needs it in 1..12.
  if (month != -1 && (month < 1 || month > 12)) return false;
  // Without a month, as in format 110 or 306, up to 31 days pass.
  if (day != -1 && (day < 1 || day > (month != -1 ? DaysInMonth(month, year) : 31))) return false;
  // Without a year, as in format 107, day 366 passes. With format 105, "24366" passes and "23366"
  // does not.
  if (dayOfYear != -1 && (dayOfYear < 1 || dayOfYear > (year < 0 || IsLeapYear(year) ? 366 : 365))) return false;
  // "2400" and "240000" pass, "2401" does not. The UTC offset plays no part in this.
  if (hour > 24 || (hour == 24 && !zeroAfterHour)) return false;
  return true;
}

}  // namespace

tDateCheck CheckDateByFormat(std::string_view value, std::string_view formatCode) {
  tDateCheck check;
  const rDateFormat* format = FindDateFormat(formatCode);
  // The result keeps its initial value here, drUnknownFormat with an empty Picture.
  if (!format) return check;
  // Set before any check, so that the caller can name the expected format when the value fails.
  check.Picture = format->Picture;
  // A hyphen in Fields marks a period, whether or not Picture shows one.
  const std::size_t split = format->Fields.find('-');
  if (split == std::string_view::npos) {
    if (value.size() != HalfWidth(format->Fields))
      check.Result = tDateResult::drWrongLength;
    else
      check.Result = IsDateOfFields(value, format->Fields) ? tDateResult::drOk : tDateResult::drNotADate;
    return check;
  }
  // A period: two halves of one format, with or without a hyphen between them.
  const std::string_view half = format->Fields.substr(0, split);
  // Both accepted lengths derive from one half. Format 718 has a width of 8, so 16 characters pass
  // without a hyphen and 17 with one.
  const std::size_t width = HalfWidth(half);
  const bool hyphen = value.size() == 2 * width + 1;
  if (value.size() != 2 * width && !hyphen) {
    check.Result = tDateResult::drWrongLength;
    return check;
  }
  // The extra character must be a hyphen, otherwise the value has a valid length but is no date.
  // The second half is taken from the end, which skips the hyphen when there is one. The length
  // test above guarantees that both halves have the width IsDateOfFields requires.
  const bool ok = (!hyphen || value[width] == '-') && IsDateOfFields(value.substr(0, width), half) &&
                  IsDateOfFields(value.substr(value.size() - width), half);
  check.Result = ok ? tDateResult::drOk : tDateResult::drNotADate;
  return check;
}

// ---------------------------------------------------------------------------------------
// Character repertoires

namespace {

// Builds the lookup table at compile time. The characters in extra must be ASCII, as they index
// 128 entries. Letters and digits are assigned after extra, so the three flags have the last word
// on them.
constexpr std::array<bool, 128> AsciiSet(std::string_view extra, bool upper, bool lower, bool digits) {
  std::array<bool, 128> set{};
  for (char c : extra) set[static_cast<unsigned char>(c)] = true;
  for (int c = 'A'; c <= 'Z'; ++c) set[c] = upper;
  for (int c = 'a'; c <= 'z'; ++c) set[c] = lower;
  for (int c = '0'; c <= '9'; ++c) set[c] = digits;
  return set;
}

constexpr std::array<bool, 128> PrintableAscii() {
  std::array<bool, 128> set{};
  // Ends at 0x7E, which leaves out DEL (0x7F) along with the control characters below the space.
  for (int c = 0x20; c <= 0x7E; ++c) set[c] = true;
  return set;
}

// Used for both UNOA and UNOB, which differ only in the lower-case letters. The leading space is
// part of the set.
constexpr std::string_view kLevelAPunctuation = " .,-()/='+:?!\"%&*;<>";

// The positions 0xA0..0xFF of each ISO 8859 part, as ranges of Unicode code points.
constexpr rCodeRange kLatin1[] = {{0x00A0, 0x00FF}};
// Ranges in these tables must stay ascending and must not overlap, because Contains looks only at
// the last range that starts at or before the character.
constexpr rCodeRange kLatin2[] = {
    {0x00A0, 0x00A0}, {0x00A4, 0x00A4}, {0x00A7, 0x00A8}, {0x00AD, 0x00AD}, {0x00B0, 0x00B0}, {0x00B4, 0x00B4},
    {0x00B8, 0x00B8}, {0x00C1, 0x00C2}, {0x00C4, 0x00C4}, {0x00C7, 0x00C7}, {0x00C9, 0x00C9}, {0x00CB, 0x00CB},
    {0x00CD, 0x00CE}, {0x00D3, 0x00D4}, {0x00D6, 0x00D7}, {0x00DA, 0x00DA}, {0x00DC, 0x00DD}, {0x00DF, 0x00DF},
    {0x00E1, 0x00E2}, {0x00E4, 0x00E4}, {0x00E7, 0x00E7}, {0x00E9, 0x00E9}, {0x00EB, 0x00EB}, {0x00ED, 0x00EE},
    {0x00F3, 0x00F4}, {0x00F6, 0x00F7}, {0x00FA, 0x00FA}, {0x00FC, 0x00FD}, {0x0102, 0x0107}, {0x010C, 0x0111},
    {0x0118, 0x011B}, {0x0139, 0x013A}, {0x013D, 0x013E}, {0x0141, 0x0144}, {0x0147, 0x0148}, {0x0150, 0x0151},
    {0x0154, 0x0155}, {0x0158, 0x015B}, {0x015E, 0x0165}, {0x016E, 0x0171}, {0x0179, 0x017E}, {0x02C7, 0x02C7},
    {0x02D8, 0x02D9}, {0x02DB, 0x02DB}, {0x02DD, 0x02DD}};
constexpr rCodeRange kLatin3[] = {
    {0x00A0, 0x00A0}, {0x00A3, 0x00A4}, {0x00A7, 0x00A8}, {0x00AD, 0x00AD}, {0x00B0, 0x00B0}, {0x00B2, 0x00B5},
    {0x00B7, 0x00B8}, {0x00BD, 0x00BD}, {0x00C0, 0x00C2}, {0x00C4, 0x00C4}, {0x00C7, 0x00CF}, {0x00D1, 0x00D4},
    {0x00D6, 0x00D7}, {0x00D9, 0x00DC}, {0x00DF, 0x00E2}, {0x00E4, 0x00E4}, {0x00E7, 0x00EF}, {0x00F1, 0x00F4},
    {0x00F6, 0x00F7}, {0x00F9, 0x00FC}, {0x0108, 0x010B}, {0x011C, 0x0121}, {0x0124, 0x0127}, {0x0130, 0x0131},
    {0x0134, 0x0135}, {0x015C, 0x015F}, {0x016C, 0x016D}, {0x017B, 0x017C}, {0x02D8, 0x02D9}};
constexpr rCodeRange kLatin4[] = {
    {0x00A0, 0x00A0}, {0x00A4, 0x00A4}, {0x00A7, 0x00A8}, {0x00AD, 0x00AD}, {0x00AF, 0x00B0}, {0x00B4, 0x00B4},
    {0x00B8, 0x00B8}, {0x00C1, 0x00C6}, {0x00C9, 0x00C9}, {0x00CB, 0x00CB}, {0x00CD, 0x00CE}, {0x00D4, 0x00D8},
    {0x00DA, 0x00DC}, {0x00DF, 0x00DF}, {0x00E1, 0x00E6}, {0x00E9, 0x00E9}, {0x00EB, 0x00EB}, {0x00ED, 0x00EE},
    {0x00F4, 0x00F8}, {0x00FA, 0x00FC}, {0x0100, 0x0101}, {0x0104, 0x0105}, {0x010C, 0x010D}, {0x0110, 0x0113},
    {0x0116, 0x0119}, {0x0122, 0x0123}, {0x0128, 0x012B}, {0x012E, 0x012F}, {0x0136, 0x0138}, {0x013B, 0x013C},
    {0x0145, 0x0146}, {0x014A, 0x014D}, {0x0156, 0x0157}, {0x0160, 0x0161}, {0x0166, 0x016B}, {0x0172, 0x0173},
    {0x017D, 0x017E}, {0x02C7, 0x02C7}, {0x02D9, 0x02D9}, {0x02DB, 0x02DB}};
// Order follows the code points, not the byte positions: the numero sign U+2116 comes last here,
// although ISO 8859-5 has it at 0xF0.
constexpr rCodeRange kCyrillic[] = {{0x00A0, 0x00A0}, {0x00A7, 0x00A7}, {0x00AD, 0x00AD}, {0x0401, 0x040C},
                                    {0x040E, 0x044F}, {0x0451, 0x045C}, {0x045E, 0x045F}, {0x2116, 0x2116}};
constexpr rCodeRange kArabic[] = {{0x00A0, 0x00A0}, {0x00A4, 0x00A4}, {0x00AD, 0x00AD}, {0x060C, 0x060C},
                                  {0x061B, 0x061B}, {0x061F, 0x061F}, {0x0621, 0x063A}, {0x0640, 0x0652}};
constexpr rCodeRange kGreek[] = {
    {0x00A0, 0x00A0}, {0x00A3, 0x00A3}, {0x00A6, 0x00A9}, {0x00AB, 0x00AD}, {0x00B0, 0x00B3}, {0x00B7, 0x00B7},
    {0x00BB, 0x00BB}, {0x00BD, 0x00BD}, {0x037A, 0x037A}, {0x0384, 0x0386}, {0x0388, 0x038A}, {0x038C, 0x038C},
    {0x038E, 0x03A1}, {0x03A3, 0x03CE}, {0x2015, 0x2015}, {0x2018, 0x2019}, {0x20AC, 0x20AC}, {0x20AF, 0x20AF}};
constexpr rCodeRange kHebrew[] = {{0x00A0, 0x00A0}, {0x00A2, 0x00A9}, {0x00AB, 0x00B9},
                                  {0x00BB, 0x00BE}, {0x00D7, 0x00D7}, {0x00F7, 0x00F7},
                                  {0x05D0, 0x05EA}, {0x200E, 0x200F}, {0x2017, 0x2017}};
// Latin-1 without its six Icelandic letters U+00D0, U+00DD, U+00DE, U+00F0, U+00FD and U+00FE; the
// six Turkish letters at the end take their places.
constexpr rCodeRange kLatin5[] = {{0x00A0, 0x00CF}, {0x00D1, 0x00DC}, {0x00DF, 0x00EF}, {0x00F1, 0x00FC},
                                  {0x00FF, 0x00FF}, {0x011E, 0x011F}, {0x0130, 0x0131}, {0x015E, 0x015F}};
// The eight gaps below U+0100 are the Latin-1 characters that gave way to the euro sign and the
// seven letters listed from U+0152 on.
constexpr rCodeRange kLatin9[] = {{0x00A0, 0x00A3}, {0x00A5, 0x00A5}, {0x00A7, 0x00A7}, {0x00A9, 0x00B3},
                                  {0x00B5, 0x00B7}, {0x00B9, 0x00BB}, {0x00BF, 0x00FF}, {0x0152, 0x0153},
                                  {0x0160, 0x0161}, {0x0178, 0x0178}, {0x017D, 0x017E}, {0x20AC, 0x20AC}};

// The repertoire refers to the range table without copying it, so upper must be an array that
// lives as long as the program.
constexpr tRepertoire Iso8859(std::string_view id, std::span<const rCodeRange> upper) {
  return tRepertoire{id, true, PrintableAscii(), false, upper};
}

// UNOA and UNOB have no ranges and AnyBeyondAscii false, so they refuse every character beyond
// ASCII. UNOW and UNOY set that flag and need no ranges.
constexpr tRepertoire kRepertoires[] = {
    {"UNOA", true, AsciiSet(kLevelAPunctuation, true, false, true), false, {}},
    {"UNOB", true, AsciiSet(kLevelAPunctuation, true, true, true), false, {}},
    Iso8859("UNOC", kLatin1),
    Iso8859("UNOD", kLatin2),
    Iso8859("UNOE", kCyrillic),
    Iso8859("UNOF", kGreek),
    Iso8859("UNOG", kLatin3),
    Iso8859("UNOH", kLatin4),
    Iso8859("UNOI", kArabic),
    Iso8859("UNOJ", kHebrew),
    Iso8859("UNOK", kLatin5),
    Iso8859("UNOL", kLatin9),
    {"UNOW", true, PrintableAscii(), true, {}},
    {"UNOY", true, PrintableAscii(), true, {}},
};

// Default members leave Checked false, which lets every character pass. It is a lasting object
// because RepertoireOf returns a reference to it.
constexpr tRepertoire kUnchecked{};

}  // namespace

bool tRepertoire::Contains(char32_t c) const {
  if (!Checked) return true;
  // The bound just tested keeps the index within the 128 entries.
  if (c < 0x80) return Ascii[c];
  // Must precede the AnyBeyondAscii test, or the Unicode levels would let these controls pass.
  if (c < 0xA0) return false;  // C1 controls
  if (AnyBeyondAscii) return true;
  // Finds the first range starting after c, so only the one before it can hold c. In kLatin2,
  // U+00C3 leads back to U+00C1..U+00C2 and is refused. With an empty table or a c below the first
  // range there is no range before, and the answer is false.
  const auto it = std::upper_bound(BeyondAscii.begin(), BeyondAscii.end(), c,
                                   [](char32_t v, const rCodeRange& r) { return v < r.First; });
  return it != BeyondAscii.begin() && c <= std::prev(it)->Last;
}

// The match is exact, including case, so "unoa" gets the unchecked repertoire.
const tRepertoire& RepertoireOf(std::string_view syntaxId) {
  for (const tRepertoire& r : kRepertoires)
    if (r.SyntaxId == syntaxId) return r;
  return kUnchecked;
}

bool IsOtherSyntaxFamily(std::string_view syntaxId) {
  return syntaxId.size() == 4 &&
         std::all_of(syntaxId.begin(), syntaxId.end(), [](char c) { return c >= 'A' && c <= 'Z'; }) &&
         syntaxId.substr(0, 2) != "UN";
}

// Walks the text character by character but reports a byte offset: for "éÃ" under UNOD it returns
// 2, as é is allowed and takes two bytes.
std::size_t FirstOutsideRepertoire(std::string_view utf8Text, const tRepertoire& repertoire) {
  if (!repertoire.Checked) return std::string_view::npos;
  // Where char is signed, bytes from 0x80 on would be negative, pass the ASCII test below and
  // index outside the table.
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8Text.data());
  for (std::size_t i = 0; i < utf8Text.size();) {
    // ASCII bytes are looked up directly, which gives the same answer as Contains without
    // decoding.
    if (bytes[i] < 0x80) {
      if (!repertoire.Ascii[bytes[i]]) return i;
      ++i;
      continue;
    }
    std::size_t len;
    // Decode also sets len, which the step to the next character needs.
    if (!repertoire.Contains(utf8::Decode(utf8Text, i, len))) return i;
    i += len;
  }
  return std::string_view::npos;
}

}  // namespace velmora::message
