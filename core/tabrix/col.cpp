/*
 * Builds the text of a column address: section 1, format 2, field 3 give "1.3.2".
 */
#include "tabrix/col.h"

namespace velmora::tabrix {

std::string rCol::Ident() const {
  return std::to_string(Section) + "." + std::to_string(Field) + "." + std::to_string(Format);
}

}  // namespace velmora::tabrix
