#pragma once

// The record object of Tabrix lists: cells addressed by 64-bit column indexes.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "tabrix/locale_info.h"
#include "tabrix/tagged_values.h"
#include "tabrix/variant.h"

namespace velmora::tabrix {

class TTabrixDetailInfoList;
class TTabrixFieldInfoList;
class tTabrixListBase;

// Record classes derive from this and hide the static "class" operations (DataSize,
// SetDetailInfo, SetFieldInfo, ClassName) with their own; the typed list calls them on its
// record class.
class tTabrixObjectBase {
 public:
  virtual ~tTabrixObjectBase() = default;

  static std::string ClassName() { return "tTabrixObjectBase"; }
  // Byte size of the record's raw stored form.
  static std::int32_t DataSize() { return 0; }
  virtual void LoadData(tTabrixReader& r, std::int32_t size);
  virtual void SaveData(tTabrixWriter& w, std::int32_t size) const;
  // Appends the class's detail descriptions.
  static void SetDetailInfo(TTabrixDetailInfoList& aDetailInfo);
  // Appends one field info per field, in field-number order, each with section aSection and
  // aPraefix before its display name.
  static void SetFieldInfo(TTabrixFieldInfoList& aFieldInfo, std::int32_t aSection, const std::string& aPraefix);
  virtual void SetValue(std::int64_t idx, const tVariant& Value);
  // "na" for every column.
  virtual tVariant GetValue(std::int64_t idx) const;
  // The cell GetValue(idx) gives, seen in place (see tCellView); false when the record class
  // offers no view of that column, and then the caller reads GetValue. The base offers none.
  // A class that gives views must give exactly what its GetValue gives, and a class that
  // changes the GetValue of one that gives views must change or refuse its views too.
  virtual bool GetValueView(std::int64_t idx, tCellView& out) const;
  // The detail list number Detailidx of this record (owned by the record), or nullptr.
  virtual tTabrixListBase* GetDetail(std::int16_t Detailidx) const;
  // For writing wide tables of few values without asking every column: the first section
  // whose texts the record keeps sparsely, and ForEachStored gives each non-empty text of those
  // sections, as (section, field, text) in no fixed order, exactly as GetValue gives it; the
  // sections before it are read through GetValue. -1: the class offers no such walk (the base).
  virtual std::int32_t StoredFrom() const { return -1; }
  virtual void ForEachStored(const std::function<void(std::int32_t, std::int32_t, std::string_view)>&) const {}

  // Helpers for building and reading cell values.
  static tVariant FloatOrNull(double x) { return x == 0.0 ? tVariant::Null() : tVariant(x); }
  static tVariant IntOrNull(std::int32_t n) { return n == 0 ? tVariant::Null() : tVariant(n); }
  // 0 for the empty text; raises tTabrixConvertError for a text that is no date-time.
  static double TextToDateTime(const std::string& s, const rLocaleInfo& li = rLocaleInfo::Default());
  // 0 for null and empty; texts as TextToDateTime; every other kind as a number.
  static double VariantToDateTime(const tVariant& v, const rLocaleInfo& li = rLocaleInfo::Default());
  // Integers and doubles: equal to 1; texts: "T" or "1"; Booleans: their value; else false.
  static bool VariantToBool(const tVariant& v);
  // Integers: the value; doubles: rounded (half to even); texts: parsed as a decimal integer;
  // every other kind 0. Raises tTabrixConvertError for a text that is no integer and for a
  // value outside the 32-bit range.
  static std::int32_t VariantToInt(const tVariant& v);
};

}  // namespace velmora::tabrix
