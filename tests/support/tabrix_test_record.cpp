/*
 * Describes a row record and its nested place record to the table framework through column
 * indexes. SetFieldInfo registers the fields, and GetValue, GetValueView and SetValue switch on
 * the field number that the order of registration gives, so the order of the Add calls has to
 * agree with the case labels. The row answers for section 0 itself and passes higher sections to
 * its Place with the index moved down by one section. LoadData and SaveData bypass the column
 * indexes and stream the members in one fixed order.
 */
#include "tabrix_test_record.h"

namespace velmora::test {

using namespace tabrix;

void tCsvPlace::SetFieldInfo(TTabrixFieldInfoList& aFieldInfo, std::int32_t aSection, const std::string& aPraefix) {
  aFieldInfo.Add(
      std::make_unique<TTabrixFieldInfo>(aPraefix + "Ort", TTabrixFieldTypes::aString, true, true, 0, aSection));
  // The last argument is the format: 1 shows an integer without thousands separators, so a PLZ of
  // 12345 does not become 12.345.
  aFieldInfo.Add(
      std::make_unique<TTabrixFieldInfo>(aPraefix + "PLZ", TTabrixFieldTypes::aInteger, false, true, 0, aSection, 1));
}

tVariant tCsvPlace::GetValue(std::int64_t idx) const {
  switch (rCol::OfIdx(idx).Field) {
    case 0:
      return Ort;
    case 1:
      return IntOrNull(PLZ);
    default:
      return tTabrixObjectBase::GetValue(idx);
  }
}

// Writes into out without building a tVariant. False means the field number is unknown and out was
// left as it was.
bool tCsvPlace::GetValueView(std::int64_t idx, tCellView& out) const {
  switch (rCol::OfIdx(idx).Field) {
    case 0:
      out.SetString(Ort);
      return true;
    case 1:
      // 0 stands for "no value" here and has to do so in GetValue too, or the two ways to read a
      // cell would differ.
      PLZ == 0 ? out.SetNull() : out.SetInteger(PLZ);
      return true;
    default:
      return false;
  }
}

void tCsvPlace::SetValue(std::int64_t idx, const tVariant& Value) {
  switch (rCol::OfIdx(idx).Field) {
    case 0:
      Ort = VariantToText(Value);
      break;
    case 1:
      PLZ = VariantToInt(Value);
      break;
    default:
      break;
  }
}

tCsvRow::tCsvRow(std::string name, std::int32_t menge, double preis, double datum, bool aktiv, std::string ort,
                 std::int32_t plz)
    : Name(std::move(name)), Menge(menge), Preis(preis), Datum(datum), Aktiv(aktiv) {
  Place.Ort = std::move(ort);
  Place.PLZ = plz;
}

void tCsvRow::SetFieldInfo(TTabrixFieldInfoList& aFieldInfo, std::int32_t aSection, const std::string& aPraefix) {
  using T = TTabrixFieldTypes;
  aFieldInfo.Add(std::make_unique<TTabrixFieldInfo>(aPraefix + "Name", T::aString, true, true, 0, aSection));
  aFieldInfo.Add(std::make_unique<TTabrixFieldInfo>(aPraefix + "Menge", T::aInteger, true, true, 0, aSection));
  aFieldInfo.Add(std::make_unique<TTabrixFieldInfo>(aPraefix + "Preis", T::aFloat, true, true, 0, aSection, 4));
  aFieldInfo.Add(std::make_unique<TTabrixFieldInfo>(aPraefix + "Datum", T::aDatetime, true, true, 0, aSection, 1));
  aFieldInfo.Add(std::make_unique<TTabrixFieldInfo>(aPraefix + "Aktiv", T::aBoolean, false, true, 0, aSection));
  // Names the largest section added so far, so it has to run before the fields of the place open
  // the next section.
  aFieldInfo.AddSectionName("Zeile");
  // With an empty prefix the columns of the place are called "Ort.Ort" and "Ort.PLZ".
  tCsvPlace::SetFieldInfo(aFieldInfo, aSection + 1, aPraefix + "Ort.");
  aFieldInfo.AddSectionName("Ort");
}

tVariant tCsvRow::GetValue(std::int64_t idx) const {
  const rCol c = rCol::OfIdx(idx);
  // Section 1, field 1 reaches Place as section 0, field 1, which is its PLZ.
  if (c.Section >= 1) return Place.GetValue(c.ToIdxSubSec(1));
  switch (c.Field) {
    case fiName:
      return Name;
    case fiMenge:
      return IntOrNull(Menge);
    case fiPreis:
      return FloatOrNull(Preis);
    case fiDatum:
      // The tDateTime wrapper marks the number as a date; a bare double would arrive as a float.
      return Datum == 0 ? tVariant::Null() : tVariant(tDateTime{Datum});
    case fiAktiv:
      return Aktiv;
    default:
      return tTabrixObjectBase::GetValue(idx);
  }
}

bool tCsvRow::GetValueView(std::int64_t idx, tCellView& out) const {
  const rCol c = rCol::OfIdx(idx);
  if (c.Section >= 1) return Place.GetValueView(c.ToIdxSubSec(1), out);
  switch (c.Field) {
    case fiName:
      out.SetString(Name);
      return true;
    case fiMenge:
      Menge == 0 ? out.SetNull() : out.SetInteger(Menge);
      return true;
    case fiPreis:
      Preis == 0.0 ? out.SetNull() : out.SetDouble(Preis);
      return true;
    case fiDatum:
      Datum == 0 ? out.SetNull() : out.SetDateTime(Datum);
      return true;
    case fiAktiv:
      out.SetBoolean(Aktiv);
      return true;
    default:
      return false;
  }
}

void tCsvRow::SetValue(std::int64_t idx, const tVariant& Value) {
  const rCol c = rCol::OfIdx(idx);
  if (c.Section >= 1) return Place.SetValue(c.ToIdxSubSec(1), Value);
  switch (c.Field) {
    case fiName:
      Name = VariantToText(Value);
      break;
    case fiMenge:
      Menge = VariantToInt(Value);
      break;
    case fiPreis:
      Preis = VariantToDouble(Value);
      break;
    case fiDatum:
      Datum = VariantToDateTime(Value);
      break;
    case fiAktiv:
      Aktiv = VariantToBool(Value);
      break;
    default:
      break;
  }
}

// The stream holds no field names, so the order and kinds of these reads must mirror SaveData
// exactly. The size argument is not used.
void tCsvRow::LoadData(tTabrixReader& r, std::int32_t) {
  Name = r.ReadString();
  Menge = r.ReadInteger();
  Preis = r.ReadDate();  // a double payload
  Datum = r.ReadDate();
  Aktiv = r.ReadBoolean();
  Place.Ort = r.ReadString();
  Place.PLZ = r.ReadInteger();
}

void tCsvRow::SaveData(tTabrixWriter& w, std::int32_t) const {
  w.WriteString(Name);
  w.WriteInteger(Menge);
  // Preis travels as a date-time value because LoadData reads it back with ReadDate; change both
  // or neither.
  w.WriteDate(Preis);
  w.WriteDate(Datum);
  w.WriteBoolean(Aktiv);
  w.WriteString(Place.Ort);
  w.WriteInteger(Place.PLZ);
}

}  // namespace velmora::test
