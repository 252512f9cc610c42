#pragma once

// The named display formats of each field type; the position of a name is the format number.

#include <cstdint>
#include <string>
#include <vector>

#include "tabrix/tabrix_types.h"

namespace velmora::tabrix {

class tTabrixFormatClass {
 public:
  explicit tTabrixFormatClass(std::vector<std::string> texte) : fTexte(std::move(texte)) {}
  const std::vector<std::string>& Texte() const { return fTexte; }
  std::int32_t Count() const { return static_cast<std::int32_t>(fTexte.size()); }

 private:
  std::vector<std::string> fTexte;
};

// The shared instance of a field type. All seven shared instances live in one global list
// that owns them until the program ends; they are created on first use.
const tTabrixFormatClass* FormatClassOf(TTabrixFieldTypes t);
// ("Text", "var_nr", "Bezeichnung", "Kurzbezeichnung").
const tTabrixFormatClass* TextFormatClass();
// ("2 NK", "0 NK").
const tTabrixFormatClass* DecimalsFormatClass();
// The global list of the seven, in the order aString … aBoolean, text, decimals.
const std::vector<tTabrixFormatClass>& FormatClasses();

}  // namespace velmora::tabrix
