// libFuzzer target: an interchange of arbitrary bytes parsed and validated against the
// built-in release database, with the row analysis, then one row edited and undone.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "edifact/edifact.h"
#include "embedded_data.h"
#include "message/interchange.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static velmora::edifact::tEDIFact* db = [] {
    auto* d = new velmora::edifact::tEDIFact;  // shared by every run
    d->LoadFromMemory(velmora::EmbeddedDataFile());
    return d;
  }();
  velmora::message::tInterchange ic(db, "fuzz.edi");
  try {
    ic.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    ic.Validate();
    for (const velmora::message::tTextRow* r : ic.Rows) {
      (void)r->VisInfo.LevelStr(true);
      (void)r->VisInfo.CardinalityStr();
      (void)r->MessageSelector();
    }
    if (ic.Rows.Count() > 0) {
      ic.UpdateRow(ic.Rows.Count() / 2, "DTM+137:20230214:102");
      ic.Undo();
      ic.Validate();
    }
    (void)ic.Errors();
  } catch (const std::exception&) {
  }
  return 0;
}
