/*
 * Turns a cell value into the text shown for it. FormatFieldValue picks a branch by the field's
 * type, tries to convert the value, and passes the converted number to the formatting that the
 * field's format number selects. A failed conversion leaves the switch and ends in VariantToText.
 * Floats go through RoundHalfAway before snprintf prints them, so printing finds the decimals
 * already settled; NaN and infinities are turned aside before that. No state is kept between
 * calls.
 */
#include "tabrix/field_format.h"

#include "tabrix/date_time.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace velmora::tabrix {

namespace {

std::string NonFinite(double x) {
  if (std::isnan(x)) return "NAN";
  return x > 0 ? "INF" : "-INF";
}

// x rounded half away from zero on its 18 significant decimal digits: to `digits` digits
// after the point, or to `digits` significant digits. Shown numbers round as on paper
// (0.125 → 0.13, 1234.5 → 1235), not to the even neighbour of the binary value.
double RoundHalfAway(double x, int digits, bool significant) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17e", x);  // [-]d.ddddddddddddddddde±XX
  const char* p = buf;
  std::string sign;
  if (*p == '-') sign = "-", ++p;
  std::string mant;
  for (; *p && *p != 'e'; ++p) {
    if (*p != '.') mant += *p;
  }
  const int exp = *p == 'e' ? std::atoi(p + 1) : 0;
  // keep is the number of digits of mant that stay. For 0.125 to two decimals exp is -1 and keep
  // is 2: "12" stays, the next digit 5 makes it "13", and "13e-2" reads back as 0.13.
  const int keep = significant ? digits : exp + 1 + digits;
  if (keep >= static_cast<int>(mant.size())) return x;
  // Here x is below a tenth of the last shown place, so no carry can reach it: 0.05 to no decimals
  // has keep -1.
  if (keep < 0) return 0.0;
  std::string m = mant.substr(0, static_cast<std::size_t>(keep));
  if (mant[static_cast<std::size_t>(keep)] >= '5') {
    int i = keep - 1;
    // The carry runs left through the nines. If it passes the first digit, a 1 goes in front:
    // 9.996 to two decimals keeps "999", which becomes "1000" and gives 10. With keep 0 there is
    // no digit to raise, and 0.5 becomes 1 the same way.
    for (; i >= 0 && m[static_cast<std::size_t>(i)] == '9'; --i) m[static_cast<std::size_t>(i)] = '0';
    if (i >= 0)
      ++m[static_cast<std::size_t>(i)];
    else
      m.insert(m.begin(), '1');
  }
  if (m.empty()) m = "0";
  const std::string text = sign + m + "e" + std::to_string(exp + 1 - keep);
  const double r = std::strtod(text.c_str(), nullptr);
  // Rounding up close to the largest double can overflow to infinity; x is then kept unrounded.
  return std::isfinite(r) ? r : x;
}

// The shortest general form with at most four significant digits.
std::string FormatGeneral4(double x, const rLocaleInfo& li) {
  if (!std::isfinite(x)) return NonFinite(x);
  char buf[48];
  // From 10000 on, %.4G changes to an exponent: 12345 is rounded to 12350 and prints as 1.235E+04.
  std::snprintf(buf, sizeof buf, "%.4G", RoundHalfAway(x, 4, true));
  return LocalizeDecimalPoint(buf, li);
}

// Null for format 0 and unlisted numbers, on which the caller falls back to the locale's own date
// and time.
const char* DatePattern(int format) {
  switch (format) {
    case 1:
      return "dd.mm.yyyy";
    case 2:
      return "hh:nn";
    case 3:
      return "dd.mm.yy";
    case 4:
      return "dd.mm.yy hh:nn";
    case 5:
      return "dd.mm.yyyy hh:nn";
    case 6:
      return "dd.mm.yyyy hh:nn:ss";
    case 10:
      return "ddd dd.mm.yyyy hh:nn:ss";
    default:
      return nullptr;
  }
}

}  // namespace

std::string FormatNumber(double x, int decimals, bool thousands, const rLocaleInfo& li) {
  if (!std::isfinite(x)) return NonFinite(x);
  if (decimals < 0) decimals = 0;
  if (decimals > 18) decimals = 18;
  // %f of the largest doubles has 309 digits before the point.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, RoundHalfAway(x, decimals, false));
  std::string_view s = buf;
  std::string out;
  if (s.starts_with('-')) {
    s.remove_prefix(1);
    // "-0,00" is shown as "0,00".
    if (s.find_first_not_of("0.") != std::string_view::npos) out += '-';
  }
  const std::size_t point = s.find('.');
  const std::string_view whole = s.substr(0, point);
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // A separator goes before each digit that has a multiple of three digits from itself to the
    // end: in 1234567 before the 2 and the 5.
    if (thousands && i > 0 && (whole.size() - i) % 3 == 0) out += li.ThousandSeparator;
    out += whole[i];
  }
  if (point != std::string_view::npos) {
    out += li.DecimalSeparator;
    out += s.substr(point + 1);
  }
  return out;
}

std::string FormatFieldValue(const tVariant& value, const TTabrixFieldInfo& fieldinfo, const rLocaleInfo& li) {
  if (value.IsVoid()) return {};
  const int format = fieldinfo.Format();
  switch (fieldinfo.FieldType()) {
    case TTabrixFieldTypes::aInteger: {
      std::int64_t n = 0;
      // Leaving the switch shows the value's own text instead of an error or a zero.
      if (!TryVariantToInt64(value, li, n)) break;
      if (format != 0) return std::to_string(n);
      // Through the digits, not a double, so that every 64-bit value keeps all its digits.
      std::string digits = std::to_string(n);
      std::string out;
      std::size_t start = digits[0] == '-' ? 1 : 0;
      out.append(digits, 0, start);
      for (std::size_t i = start; i < digits.size(); ++i) {
        if (i > start && (digits.size() - i) % 3 == 0) out += li.ThousandSeparator;
        out += digits[i];
      }
      return out;
    }
    case TTabrixFieldTypes::aFloat: {
      double x = 0;
      if (!TryVariantToDouble(value, li, x)) break;
      switch (format) {
        case 1:
          return FormatNumber(x, 0, true, li);
        case 2:
          return FormatNumber(x, 4, true, li);
        case 3:
          return FormatGeneral4(x, li);
        case 4:
          return FormatNumber(x, 2, true, li) + " \u20AC";
        case 5:
          return FormatNumber(x, 1, true, li) + " %";
        default:
          return FormatNumber(x, 2, true, li);
      }
    }
    case TTabrixFieldTypes::aDatetime: {
      double d = 0;
      if (!TryVariantToDateTime(value, li, d)) break;
      if (d == 0) return {};
      rDateTimeParts p;
      if (!DecodeDateTime(d, p)) break;
      if (const char* pattern = DatePattern(format)) return FormatDateTimePattern(pattern, p, li);
      return LocaleDateTimeText(p, li);
    }
    case TTabrixFieldTypes::aString:
    case TTabrixFieldTypes::aBoolean:
      break;
  }
  return VariantToText(value, li);
}

}  // namespace velmora::tabrix
