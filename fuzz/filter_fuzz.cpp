// libFuzzer target: filter texts of the table framework, parsed against a small list of the
// test record class and evaluated over its rows. A text either filters or fails with a filter
// or conversion error; the view never holds more rows than the list.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tabrix_test_record.h"

namespace {

using velmora::test::tCsvRow;
using velmora::test::tCsvTable;

tCsvTable& List() {
  static tCsvTable* t = [] {
    auto* l = new tCsvTable;  // lives for the whole run
    l->Add(new tCsvRow("Obermeier", 5, 2.5, 45000, true, "Bonn", 53111));
    l->Add(new tCsvRow("MEIER", 12, 0.0, 44000.5, false, "K\xC3\xB6ln", 50667));
    l->Add(new tCsvRow("", 0, 1234.5, 0, true, "", 0));
    l->Add(new tCsvRow("a\"b*[x]", -7, -0.5, 1, false, "x\\y", 1));
    return l;
  }();
  return *t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tCsvTable& t = List();
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    t.SetFilter(text);
    if (t.Count() > 4) std::abort();
  } catch (const velmora::tabrix::tTabrixError&) {
    if (t.Filtered()) std::abort();
  }
  t.SetFilter("");
  if (t.Count() != 4) std::abort();
  return 0;
}
