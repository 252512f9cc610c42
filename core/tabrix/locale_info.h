#pragma once

// The locale description that number and date texts follow. Callers hand one in; the
// default is built once from the process environment (LC_ALL, LC_NUMERIC, LC_TIME) without
// changing the process locale.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::tabrix {

enum class tDateOrder : std::uint8_t { doDMY, doMDY, doYMD };

struct rLocaleInfo {
  std::string DecimalSeparator = ".";
  std::string ThousandSeparator = ",";
  // The locale's own date: day and month with two digits, the year with four, in this order.
  tDateOrder DateOrder = tDateOrder::doMDY;
  std::string DateSeparator = "/";
  std::string TimeSeparator = ":";
  // Sunday first.
  std::array<std::string, 7> ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

  static rLocaleInfo German();
  static rLocaleInfo English();
  // From the environment's locale; the English description when it is "C", "POSIX" or
  // not installed.
  static rLocaleInfo FromEnvironment();
  // FromEnvironment, built on first use.
  static const rLocaleInfo& Default();
};

// A number printed in the C locale ("-1.5E+20") with the locale's decimal separator.
std::string LocalizeDecimalPoint(std::string_view printed, const rLocaleInfo& li);

}  // namespace velmora::tabrix
