// libFuzzer target: an interchange of arbitrary bytes parsed and validated against the
// built-in release database, with the row analysis, then one row edited and undone. Inputs
// are cut at the fuzzer's max_len (a few messages: what is longer only repeats the work).
// The tree shapes of the message definitions met are kept from one input to the next, as the
// programs keep them from one file to the next; each input gets a new interchange.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "message/interchange.h"
#include "validation_findings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static velmora::message::tShapeCache shapes;
  velmora::message::tInterchange ic(velmora::fuzz::WholeDatabase(), "fuzz.edi");
  ic.Shapes = &shapes;
  try {
    ic.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    ic.Validate();
    for (const velmora::message::tTextRow* r : ic.Rows) {
      (void)r->VisInfo.LevelStr(true);
      (void)r->VisInfo.CardinalityStr();
      (void)r->MessageSelector();
    }
    (void)ic.EnvelopeFindings();
    if (ic.Rows.Count() > 0) {
      ic.UpdateRow(ic.Rows.Count() / 2, "DTM+137:20230214:102");
      ic.Undo();  // both validate the edited message again
    }
    (void)ic.Errors();
  } catch (const std::exception&) {
  }
  return 0;
}
