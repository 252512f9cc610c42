#pragma once

// Cell values: empty, null, integer, 64-bit integer, double, date-time, Boolean or string.
// Only strings live on the heap. Null means that the cell has no value; it is shown empty.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "tabrix/locale_info.h"
#include "tabrix/tabrix_types.h"

namespace velmora::tabrix {

// A value that cannot be converted to the kind asked for.
class tTabrixConvertError : public tTabrixError {
 public:
  using tTabrixError::tTabrixError;
};

struct tNull {
  friend bool operator==(tNull, tNull) = default;
};

// Days since 1899-12-30; the fraction is the time of day.
struct tDateTime {
  double Value = 0;
  friend bool operator==(tDateTime, tDateTime) = default;
};

// In the order of the alternatives of tVariant.
enum class tVariantKind : std::uint8_t {
  vkEmpty,
  vkNull,
  vkInteger,
  vkInt64,
  vkDouble,
  vkDateTime,
  vkBoolean,
  vkString
};

class tVariant {
 public:
  using tData = std::variant<std::monostate, tNull, std::int32_t, std::int64_t, double, tDateTime, bool, std::string>;

  tVariant() = default;
  tVariant(tNull) : fData(tNull{}) {}
  tVariant(std::int32_t v) : fData(v) {}
  tVariant(std::int64_t v) : fData(v) {}
  tVariant(double v) : fData(v) {}
  tVariant(tDateTime v) : fData(v) {}
  tVariant(bool v) : fData(v) {}
  tVariant(const std::string& v) : fData(v) {}
  tVariant(std::string&& v) : fData(std::move(v)) {}
  tVariant(const char* v) : fData(std::string(v)) {}

  static tVariant Null() { return tVariant(tNull{}); }

  tVariantKind Kind() const { return static_cast<tVariantKind>(fData.index()); }
  bool IsEmpty() const { return Kind() == tVariantKind::vkEmpty; }
  bool IsNull() const { return Kind() == tVariantKind::vkNull; }
  // Empty or null: the cell has no value.
  bool IsVoid() const { return fData.index() <= 1; }
  bool IsNumeric() const;  // integer, 64-bit integer or double
  bool IsString() const { return Kind() == tVariantKind::vkString; }

  // The stored value; the kind must match (std::bad_variant_access otherwise).
  std::int32_t AsInteger() const { return std::get<std::int32_t>(fData); }
  std::int64_t AsInt64() const { return std::get<std::int64_t>(fData); }
  double AsDouble() const { return std::get<double>(fData); }
  double AsDateTime() const { return std::get<tDateTime>(fData).Value; }
  bool AsBoolean() const { return std::get<bool>(fData); }
  const std::string& AsString() const { return std::get<std::string>(fData); }

  const tData& Data() const { return fData; }
  // Same kind and same value.
  friend bool operator==(const tVariant&, const tVariant&) = default;

 private:
  tData fData;
};

// A cell value seen in place instead of copied into a tVariant: the kind and value GetValue
// would give, a text as a view of the record's own string (valid while the record is
// unchanged). Lets the filter compare cells without building a variant for each.
struct tCellView {
  tVariantKind Kind = tVariantKind::vkEmpty;
  std::int64_t Int = 0;  // vkInteger (within 32 bits), vkInt64
  double Dbl = 0;        // vkDouble, vkDateTime
  bool Bool = false;     // vkBoolean
  std::string_view Str;  // vkString

  void SetNull() { Kind = tVariantKind::vkNull; }
  void SetInteger(std::int32_t v) { Kind = tVariantKind::vkInteger, Int = v; }
  void SetInt64(std::int64_t v) { Kind = tVariantKind::vkInt64, Int = v; }
  void SetDouble(double v) { Kind = tVariantKind::vkDouble, Dbl = v; }
  void SetDateTime(double v) { Kind = tVariantKind::vkDateTime, Dbl = v; }
  void SetBoolean(bool v) { Kind = tVariantKind::vkBoolean, Bool = v; }
  void SetString(std::string_view v) { Kind = tVariantKind::vkString, Str = v; }

  // The value as the variant GetValue gives (a text copied).
  tVariant ToVariant() const;
};

// The value's text: "" for empty and null, decimal integers, doubles with up to 15
// significant digits and the locale's decimal separator, date-times as the locale's date and
// time, Booleans "True"/"False".
std::string VariantToText(const tVariant& v, const rLocaleInfo& li = rLocaleInfo::Default());

// Conversions that answer false instead of raising. Texts are parsed with the locale's
// decimal separator; empty and null convert to 0.
bool TryVariantToDouble(const tVariant& v, const rLocaleInfo& li, double& out);
bool TryVariantToInt64(const tVariant& v, const rLocaleInfo& li, std::int64_t& out);
bool TryVariantToDateTime(const tVariant& v, const rLocaleInfo& li, double& out);

// The same, raising tTabrixConvertError.
double VariantToDouble(const tVariant& v, const rLocaleInfo& li = rLocaleInfo::Default());
std::int64_t VariantToInt64(const tVariant& v, const rLocaleInfo& li = rLocaleInfo::Default());

// Compares two cell values: -1, 0 or +1. Empty and null are equal to each other and smaller
// than every value; numbers (and Booleans as 0/1 against numbers) compare numerically,
// date-times chronologically, Booleans false before true, texts by CompareLocaleText. A text
// against a number, date-time or Boolean is converted to that kind first; a text that does not
// convert raises tTabrixConvertError. NaN is smaller than every number and equal to NaN.
int CompareVariants(const tVariant& a, const tVariant& b, const rLocaleInfo& li = rLocaleInfo::Default());

// CompareVariants(a.ToVariant(), b) without the variant.
int CompareVariants(const tCellView& a, const tVariant& b, const rLocaleInfo& li = rLocaleInfo::Default());

// The text converted to the kind that CompareVariants converts it to against other (a number,
// date-time or Boolean): raises tTabrixConvertError when it does not convert.
tVariant ConvertTextLike(const std::string& text, const tVariant& other,
                         const rLocaleInfo& li = rLocaleInfo::Default());

}  // namespace velmora::tabrix
