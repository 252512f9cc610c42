#pragma once

// A record class for tests and benchmarks of the table framework: one row of a CSV-like
// table with a string, an integer, a float, a date-time and a Boolean field in section 0,
// and the place of delivery (a further record class) as section 1.

#include <cstdint>
#include <string>

#include "tabrix/field_info.h"
#include "tabrix/object_base.h"
#include "tabrix/object_list.h"

namespace velmora::test {

// Section 1: "Ort" (string) and "PLZ" (integer).
class tCsvPlace : public tabrix::tTabrixObjectBase {
 public:
  static std::string ClassName() { return "tCsvPlace"; }
  static void SetFieldInfo(tabrix::TTabrixFieldInfoList& aFieldInfo, std::int32_t aSection,
                           const std::string& aPraefix);
  tabrix::tVariant GetValue(std::int64_t idx) const override;
  bool GetValueView(std::int64_t idx, tabrix::tCellView& out) const override;
  void SetValue(std::int64_t idx, const tabrix::tVariant& Value) override;

  std::string Ort;
  std::int32_t PLZ = 0;
};

// Section 0: "Name", "Menge" (null when 0), "Preis" (format 4, null when 0), "Datum"
// (format 1, null when 0), "Aktiv"; section names "Zeile" and "Ort".
class tCsvRow : public tabrix::tTabrixObjectBase {
 public:
  enum : std::int32_t { fiName, fiMenge, fiPreis, fiDatum, fiAktiv };

  tCsvRow() = default;
  tCsvRow(std::string name, std::int32_t menge, double preis = 0, double datum = 0, bool aktiv = false,
          std::string ort = {}, std::int32_t plz = 0);

  static std::string ClassName() { return "tCsvRow"; }
  static void SetFieldInfo(tabrix::TTabrixFieldInfoList& aFieldInfo, std::int32_t aSection,
                           const std::string& aPraefix);
  tabrix::tVariant GetValue(std::int64_t idx) const override;
  bool GetValueView(std::int64_t idx, tabrix::tCellView& out) const override;
  void SetValue(std::int64_t idx, const tabrix::tVariant& Value) override;
  void LoadData(tabrix::tTabrixReader& r, std::int32_t size) override;
  void SaveData(tabrix::tTabrixWriter& w, std::int32_t size) const override;

  std::string Name;
  std::int32_t Menge = 0;
  double Preis = 0;
  double Datum = 0;
  bool Aktiv = false;
  tCsvPlace Place;

  // Records alive, to check what the lists free.
  inline static int Live = 0;

 private:
  struct tLiveCounter {
    tLiveCounter() { ++Live; }
    tLiveCounter(const tLiveCounter&) { ++Live; }
    tLiveCounter& operator=(const tLiveCounter&) = default;
    ~tLiveCounter() { --Live; }
  } fCounter;
};

using tCsvTable = tabrix::tTabrixObjectList<tCsvRow>;

// Column index of a field of tCsvRow (section 0) or of its place (section 1).
inline std::int64_t CsvCol(std::int32_t field, std::int16_t section = 0, std::int16_t format = 0) {
  return tabrix::rCol{section, format, field}.ToIdx();
}

}  // namespace velmora::test
