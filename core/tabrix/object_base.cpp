/*
 * Gives records their default behaviour and converts cell values to dates, Booleans and integers.
 * A record class that overrides nothing ignores writes, shows "na" in its cells and has no
 * details. The conversions treat blank or unsuitable kinds as zero or false, but a text that
 * cannot be read as a date or integer raises.
 */
#include "tabrix/object_base.h"

#include "tabrix/date_time.h"

#include <cmath>
#include <limits>

namespace velmora::tabrix {

void tTabrixObjectBase::LoadData(tTabrixReader&, std::int32_t) {}
void tTabrixObjectBase::SaveData(tTabrixWriter&, std::int32_t) const {}
void tTabrixObjectBase::SetDetailInfo(TTabrixDetailInfoList&) {}
void tTabrixObjectBase::SetFieldInfo(TTabrixFieldInfoList&, std::int32_t, const std::string&) {}
void tTabrixObjectBase::SetValue(std::int64_t, const tVariant&) {}
tVariant tTabrixObjectBase::GetValue(std::int64_t) const {
  return "na";
}
bool tTabrixObjectBase::GetValueView(std::int64_t, tCellView&) const {
  return false;
}
tTabrixListBase* tTabrixObjectBase::GetDetail(std::int16_t) const {
  return nullptr;
}

double tTabrixObjectBase::TextToDateTime(const std::string& s, const rLocaleInfo& li) {
  // Keeps a blank cell from reaching the parser, where it would count as an invalid date.
  if (s.empty()) return 0;
  double v = 0;
  if (!TryTextToDateTime(s, li, v)) throw tTabrixConvertError("\"" + s + "\" ist kein gültiges Datum");
  return v;
}

double tTabrixObjectBase::VariantToDateTime(const tVariant& v, const rLocaleInfo& li) {
  if (v.IsString()) return TextToDateTime(v.AsString(), li);
  // The success flag is ignored, so a non-text value that does not convert raises nothing here.
  double d = 0;
  TryVariantToDateTime(v, li, d);
  return d;
}

bool tTabrixObjectBase::VariantToBool(const tVariant& v) {
  // Only an exact match is true: 2, "t" and "true" all give false.
  switch (v.Kind()) {
    case tVariantKind::vkInteger:
      return v.AsInteger() == 1;
    case tVariantKind::vkInt64:
      return v.AsInt64() == 1;
    case tVariantKind::vkDouble:
      return v.AsDouble() == 1.0;
    case tVariantKind::vkString:
      return v.AsString() == "T" || v.AsString() == "1";
    case tVariantKind::vkBoolean:
      return v.AsBoolean();
    default:
      return false;
  }
}

std::int32_t tTabrixObjectBase::VariantToInt(const tVariant& v) {
  // Held in 64 bits so that the range check sees the full value: 3000000000 raises instead of
  // wrapping to a negative number. A Boolean never gets that far and gives 0, even when true.
  std::int64_t n = 0;
  switch (v.Kind()) {
    case tVariantKind::vkInteger:
    case tVariantKind::vkInt64:
    case tVariantKind::vkDouble:
    case tVariantKind::vkString:
      n = VariantToInt64(v);
      break;
    default:
      return 0;
  }
  if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
    throw tTabrixConvertError("\"" + VariantToText(v) + "\" ist keine gültige Ganzzahl");
  return static_cast<std::int32_t>(n);
}

}  // namespace velmora::tabrix
