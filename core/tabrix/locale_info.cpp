/*
 * Builds the descriptions that number and date texts follow, either from fixed values or from the
 * environment's locale. The environment is read through a separate locale object, so the process
 * locale stays untouched. Reading starts from the English description and overwrites only what the
 * locale supplies, so each early exit still returns a complete one.
 */
#include "tabrix/locale_info.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>

namespace velmora::tabrix {

namespace {

// The order and separator of an strftime date format such as "%d.%m.%Y" or "%m/%d/%y".
void ReadDateFormat(const char* fmt, rLocaleInfo& li) {
  // "%d.%m.%Y" gives order "DMY" and separator ".". Any order other than the three known ones
  // leaves the one already in li.
  std::string order, sep;
  for (const char* p = fmt; *p; ++p) {
    if (*p == '%' && p[1]) {
      ++p;
      // Skips a modifier such as the E in "%Ey" to reach the field letter; a format ending right
      // after it stops the loop.
      if (*p == 'E' || *p == 'O' || *p == '-') {
        if (!p[1]) break;
        ++p;
      }
      char c = *p;
      if (c == 'd' || c == 'e') order += 'D';
      if (c == 'm') order += 'M';
      if (c == 'y' || c == 'Y') order += 'Y';
    } else if (!order.empty() && order.size() < 3 && sep.empty()) {
      sep = std::string(1, *p);
    }
  }
  if (order == "DMY")
    li.DateOrder = tDateOrder::doDMY;
  else if (order == "MDY")
    li.DateOrder = tDateOrder::doMDY;
  else if (order == "YMD")
    li.DateOrder = tDateOrder::doYMD;
  if (!sep.empty() && sep != " ") li.DateSeparator = sep;
}

}  // namespace

rLocaleInfo rLocaleInfo::German() {
  rLocaleInfo li;
  li.DecimalSeparator = ",";
  li.ThousandSeparator = ".";
  li.DateOrder = tDateOrder::doDMY;
  li.DateSeparator = ".";
  li.TimeSeparator = ":";
  li.ShortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  return li;
}

rLocaleInfo rLocaleInfo::English() {
  return rLocaleInfo{};
}

rLocaleInfo rLocaleInfo::FromEnvironment() {
  rLocaleInfo li = English();
  locale_t loc = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
  if (!loc) return li;
  const char* radix = nl_langinfo_l(RADIXCHAR, loc);
  const char* codeset = nl_langinfo_l(CODESET, loc);
  // Recognised by its formats, not its name. Without this test, a C locale coded in UTF-8 would
  // replace the English "," for thousands with an empty text.
  const bool isC = std::strcmp(nl_langinfo_l(D_FMT, loc), "%m/%d/%y") == 0 && radix && std::strcmp(radix, ".") == 0 &&
                   std::strcmp(nl_langinfo_l(THOUSEP, loc), "") == 0;
  // Texts of locales in other codings than UTF-8 are not taken over.
  if (!isC && codeset && std::strcmp(codeset, "UTF-8") == 0) {
    if (radix && *radix) li.DecimalSeparator = radix;
    li.ThousandSeparator = nl_langinfo_l(THOUSEP, loc);
    // The same sign for both would make "1.234" ambiguous, so grouping is dropped.
    if (li.ThousandSeparator == li.DecimalSeparator) li.ThousandSeparator.clear();
    ReadDateFormat(nl_langinfo_l(D_FMT, loc), li);
    const nl_item days[7] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7};
    // ABDAY_1 is Sunday, matching the array's order. The texts are copied into strings here
    // because they may not be used after freelocale.
    for (int i = 0; i < 7; ++i) li.ShortDayNames[i] = nl_langinfo_l(days[i], loc);
  }
  freelocale(loc);
  return li;
}

std::string LocalizeDecimalPoint(std::string_view printed, const rLocaleInfo& li) {
  std::string out;
  for (char c : printed) {
    if (c == '.')
      out += li.DecimalSeparator;
    else
      out += c;
  }
  return out;
}

const rLocaleInfo& rLocaleInfo::Default() {
  // Initialised once, even with several threads; later changes to the environment have no effect.
  static const rLocaleInfo info = FromEnvironment();
  return info;
}

}  // namespace velmora::tabrix
