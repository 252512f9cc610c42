/*
 * Turns cell values into text, numbers and dates and puts them in order. Texts go through strict
 * parsers that must consume the trimmed text completely; other kinds are widened to double unless
 * both sides are integers. The Try conversions report failure as false, and the raising ones wrap
 * them and add the message. Comparison settles void values first, then brings a text to the other
 * side's kind, then compares by value. The overload for cell views follows the same order and has
 * to stay in step with it.
 */
#include "tabrix/variant.h"

#include "tabrix/date_time.h"
#include "tabrix/text_compare.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace velmora::tabrix {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Rewrites the text with '.' as decimal point and parses that copy. With "," as separator, " +1,5
// " becomes "+1.5", then "1.5", while "1.5" itself is refused. On false, out may already have been
// overwritten.
bool ParseDouble(std::string_view text, const rLocaleInfo& li, double& out) {
  text = Trim(text);
  std::string s;
  bool digit = false;
  for (std::size_t i = 0; i < text.size();) {
    // Tested before the character check, so a locale whose separator is '.' passes although a
    // plain '.' is refused below.
    if (!li.DecimalSeparator.empty() && text.substr(i).starts_with(li.DecimalSeparator)) {
      s += '.';
      i += li.DecimalSeparator.size();
      continue;
    }
    const char c = text[i++];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' || !(c == '+' || c == '-' || c == 'e' || c == 'E')) {
      return false;  // only the locale's decimal separator, no letters, no "inf"/"nan"
    }
    s += c;
  }
  if (!digit) return false;
  std::string_view sv = s;
  // std::from_chars accepts a leading minus but no plus.
  if (sv.starts_with('+')) sv.remove_prefix(1);
  auto [end, ec] = std::from_chars(sv.data(), sv.data() + sv.size(), out);
  // The end check refuses leftovers: in "1e" only the "1" is read.
  return ec == std::errc() && end == sv.data() + sv.size() && std::isfinite(out);
}

// Takes no locale: a text with a decimal part or beyond 64 bits fails, and ConvertTextLike then
// tries it as a double.
bool ParseInt64(std::string_view text, std::int64_t& out) {
  text = Trim(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseBoolean(std::string_view text, bool& out) {
  text = Trim(text);
  if (SameText(text, "true") || SameText(text, "t") || text == "1") {
    out = true;
    return true;
  }
  if (SameText(text, "false") || SameText(text, "f") || text == "0") {
    out = false;
    return true;
  }
  return false;
}

[[noreturn]] void FailConvert(const std::string& text, const char* what) {
  throw tTabrixConvertError("\"" + text + "\" ist " + what);
}

int Sign3(double a, double b) {
  const bool na = std::isnan(a), nb = std::isnan(b);
  // Every ordinary comparison with NaN is false, so without this line NaN would come out equal to
  // each number and sorting would lose its consistent order.
  if (na || nb) return na && nb ? 0 : na ? -1 : 1;
  return (a > b) - (a < b);
}

bool IsIntegerKind(tVariantKind k) {
  return k == tVariantKind::vkInteger || k == tVariantKind::vkInt64;
}

// The numeric value of a number, date-time or Boolean.
double NumberOf(const tVariant& v) {
  switch (v.Kind()) {
    case tVariantKind::vkInteger:
      return v.AsInteger();
    case tVariantKind::vkInt64:
      return static_cast<double>(v.AsInt64());
    case tVariantKind::vkDouble:
      return v.AsDouble();
    case tVariantKind::vkDateTime:
      return v.AsDateTime();
    case tVariantKind::vkBoolean:
      return v.AsBoolean() ? 1.0 : 0.0;
    default:
      return 0.0;
  }
}

// Only for the two integer kinds; any other kind raises std::bad_variant_access.
std::int64_t IntegerOf(const tVariant& v) {
  return v.Kind() == tVariantKind::vkInteger ? v.AsInteger() : v.AsInt64();
}

}  // namespace

tVariant ConvertTextLike(const std::string& text, const tVariant& other, const rLocaleInfo& li) {
  switch (other.Kind()) {
    case tVariantKind::vkDateTime: {
      double d = 0;
      if (!TryTextToDateTime(text, li, d)) FailConvert(text, "kein gültiges Datum");
      return tDateTime{d};
    }
    case tVariantKind::vkBoolean: {
      bool b = false;
      if (!ParseBoolean(text, b)) FailConvert(text, "kein gültiger Wahrheitswert");
      return b;
    }
    default: {
      std::int64_t i = 0;
      // Tried first so that large integers stay exact. "2,5" against the integer 2 fails here and
      // goes on as the double 2.5, which compares greater.
      if (IsIntegerKind(other.Kind()) && ParseInt64(text, i)) return i;
      double d = 0;
      if (!ParseDouble(text, li, d)) FailConvert(text, "keine gültige Zahl");
      return d;
    }
  }
}

bool tVariant::IsNumeric() const {
  const auto k = Kind();
  return k == tVariantKind::vkInteger || k == tVariantKind::vkInt64 || k == tVariantKind::vkDouble;
}

tVariant tCellView::ToVariant() const {
  switch (Kind) {
    case tVariantKind::vkEmpty:
      return {};
    case tVariantKind::vkNull:
      return tVariant::Null();
    case tVariantKind::vkInteger:
      // The cast selects the 32-bit alternative; without it the result would have kind vkInt64.
      return static_cast<std::int32_t>(Int);
    case tVariantKind::vkInt64:
      return Int;
    case tVariantKind::vkDouble:
      return Dbl;
    case tVariantKind::vkDateTime:
      return tDateTime{Dbl};
    case tVariantKind::vkBoolean:
      return Bool;
    case tVariantKind::vkString:
      return std::string(Str);
  }
  return {};
}

std::string VariantToText(const tVariant& v, const rLocaleInfo& li) {
  switch (v.Kind()) {
    case tVariantKind::vkEmpty:
    case tVariantKind::vkNull:
      return {};
    case tVariantKind::vkInteger:
      return std::to_string(v.AsInteger());
    case tVariantKind::vkInt64:
      return std::to_string(v.AsInt64());
    case tVariantKind::vkDouble: {
      const double d = v.AsDouble();
      if (std::isnan(d)) return "NAN";
      if (std::isinf(d)) return d > 0 ? "INF" : "-INF";
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.15G", d);
      return LocalizeDecimalPoint(buf, li);
    }
    case tVariantKind::vkDateTime: {
      rDateTimeParts p;
      // A value that cannot be decoded as a date is shown as a plain number. The new variant holds
      // a double, so the call does not recurse again.
      if (!DecodeDateTime(v.AsDateTime(), p)) return VariantToText(tVariant(v.AsDateTime()), li);
      return LocaleDateTimeText(p, li);
    }
    case tVariantKind::vkBoolean:
      return v.AsBoolean() ? "True" : "False";
    case tVariantKind::vkString:
      return v.AsString();
  }
  return {};
}

bool TryVariantToDouble(const tVariant& v, const rLocaleInfo& li, double& out) {
  // Only texts can fail. An empty text does, having no digit, whereas a void value gives 0.
  if (v.IsString()) return ParseDouble(v.AsString(), li, out);
  out = NumberOf(v);
  return true;
}

bool TryVariantToInt64(const tVariant& v, const rLocaleInfo& li, std::int64_t& out) {
  switch (v.Kind()) {
    case tVariantKind::vkInteger:
    case tVariantKind::vkInt64:
      out = IntegerOf(v);
      return true;
    case tVariantKind::vkString:
      return ParseInt64(v.AsString(), out);
    default: {
      // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
      const double d = std::nearbyint(NumberOf(v));  // half to even
      // The upper bound is exclusive because 2^63 is representable as a double but not as an
      // int64. Written as a negation, the test also refuses NaN, whose cast would be undefined.
      if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return false;
      (void)li;
      out = static_cast<std::int64_t>(d);
      return true;
    }
  }
}

bool TryVariantToDateTime(const tVariant& v, const rLocaleInfo& li, double& out) {
  if (v.IsString()) {
    // Unlike in the numeric conversions, an empty text counts as 0 here.
    if (v.AsString().empty()) {
      out = 0;
      return true;
    }
    return TryTextToDateTime(v.AsString(), li, out);
  }
  out = NumberOf(v);
  return true;
}

double VariantToDouble(const tVariant& v, const rLocaleInfo& li) {
  double d = 0;
  if (!TryVariantToDouble(v, li, d)) FailConvert(VariantToText(v, li), "keine gültige Zahl");
  return d;
}

std::int64_t VariantToInt64(const tVariant& v, const rLocaleInfo& li) {
  std::int64_t i = 0;
  if (!TryVariantToInt64(v, li, i)) FailConvert(VariantToText(v, li), "keine gültige Ganzzahl");
  return i;
}

int CompareVariants(const tVariant& a, const tVariant& b, const rLocaleInfo& li) {
  const bool va = a.IsVoid(), vb = b.IsVoid();
  // Must precede the text branches: a text against a void value is then simply greater and is
  // never converted, so it cannot raise.
  if (va || vb) return va && vb ? 0 : va ? -1 : 1;
  if (a.IsString() && b.IsString()) return CompareLocaleText(a.AsString(), b.AsString());
  // The converted value is no longer a text, so the recursion ends after one step. Argument order
  // is kept, and with it the sign.
  if (a.IsString()) return CompareVariants(ConvertTextLike(a.AsString(), b, li), b, li);
  if (b.IsString()) return CompareVariants(a, ConvertTextLike(b.AsString(), a, li), li);
  // Compared as integers because doubles are exact only up to 2^53: 9007199254740993 and
  // 9007199254740992 would otherwise be equal.
  if (IsIntegerKind(a.Kind()) && IsIntegerKind(b.Kind())) {
    const std::int64_t x = IntegerOf(a), y = IntegerOf(b);
    return (x > y) - (x < y);
  }
  return Sign3(NumberOf(a), NumberOf(b));
}

int CompareVariants(const tCellView& a, const tVariant& b, const rLocaleInfo& li) {
  const bool ia = IsIntegerKind(a.Kind);
  double x = 0;
  switch (a.Kind) {
    case tVariantKind::vkInteger:
    case tVariantKind::vkInt64:
      x = static_cast<double>(a.Int);
      break;
    case tVariantKind::vkDouble:
    case tVariantKind::vkDateTime:
      x = a.Dbl;
      break;
    case tVariantKind::vkBoolean:
      x = a.Bool ? 1.0 : 0.0;
      break;
    default:  // empty, null and texts as the variant compares them
      return CompareVariants(a.ToVariant(), b, li);
  }
  // Void cells took the default branch above, so a has a value here and is greater.
  if (b.IsVoid()) return 1;
  // The text must be converted to the kind of a, which needs the variant.
  if (b.IsString()) return CompareVariants(a.ToVariant(), b, li);
  if (ia && IsIntegerKind(b.Kind())) {
    const std::int64_t y = IntegerOf(b);
    return (a.Int > y) - (a.Int < y);
  }
  return Sign3(x, NumberOf(b));
}

}  // namespace velmora::tabrix
