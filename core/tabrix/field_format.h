#pragma once

// Display texts of cell values by field type and format number.

#include <string>

#include "tabrix/field_info.h"
#include "tabrix/locale_info.h"
#include "tabrix/variant.h"

namespace velmora::tabrix {

// x with the locale's decimal separator and exactly `decimals` decimals (0..18), with the
// locale's thousands separator when thousands is set.
std::string FormatNumber(double x, int decimals, bool thousands, const rLocaleInfo& li);

// The display text of a cell of the field: null (and empty) give "". Integers: format 0
// with thousands separators, others plain digits. Floats: 1 no decimals, 2 four decimals,
// 3 at most four significant digits without thousands separators, 4 two decimals and " €",
// 5 one decimal and " %", others two decimals. Date-times: 0 gives ""; 1 "dd.mm.yyyy",
// 2 "hh:nn", 3 "dd.mm.yy", 4 "dd.mm.yy hh:nn", 5 "dd.mm.yyyy hh:nn", 6 "dd.mm.yyyy hh:nn:ss",
// 10 "ddd dd.mm.yyyy hh:nn:ss", others the locale's date and time. Strings and Booleans: the
// value's text. A value that does not convert to the field's type gives its own text.
std::string FormatFieldValue(const tVariant& value, const TTabrixFieldInfo& fieldinfo,
                             const rLocaleInfo& li = rLocaleInfo::Default());

}  // namespace velmora::tabrix
