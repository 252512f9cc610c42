/*
 * Builds the seven lists of format names on first use and hands out pointers into that one
 * constant vector. A field type's numeric value picks its entry, while the text and decimals lists
 * sit at fixed positions, so the order of the entries must not change.
 */
#include "tabrix/format_class.h"

namespace velmora::tabrix {

const std::vector<tTabrixFormatClass>& FormatClasses() {
  static const std::vector<tTabrixFormatClass> classes = {
      tTabrixFormatClass({"Standard", "Rechtsbündig", "Großbuchstaben"}),
      tTabrixFormatClass({"Standard", "Kompakt", "Referenz"}),
      tTabrixFormatClass({"Standard", "0NK", "4NK", "keine Tsd", "Währung", "Prozent"}),
      tTabrixFormatClass({"Standard", "Datum", "Uhrzeit", "Kurz"}),
      tTabrixFormatClass({"Normal", "01"}),
      tTabrixFormatClass({"Text", "var_nr", "Bezeichnung", "Kurzbezeichnung"}),
      tTabrixFormatClass({"2 NK", "0 NK"}),
  };
  return classes;
}

const tTabrixFormatClass* FormatClassOf(TTabrixFieldTypes t) {
  return &FormatClasses()[static_cast<std::size_t>(t)];
}
const tTabrixFormatClass* TextFormatClass() {
  return &FormatClasses()[5];
}
const tTabrixFormatClass* DecimalsFormatClass() {
  return &FormatClasses()[6];
}

}  // namespace velmora::tabrix
