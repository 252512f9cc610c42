// libFuzzer target: an interchange of arbitrary bytes cut after every UNT and the pieces
// validated window by window (the first byte chooses 1 to 8 rows a window, and one or two
// threads), against the database reading its releases on demand, must give the findings of
// validating it whole, rows with the same texts at the same places, and the same envelope
// findings (the target traps otherwise). The tree shapes of the message definitions met are
// kept from one input to the next; each input gets new interchanges (memory kept from one
// input to the next makes libFuzzer search the whole heap for leaks after the input).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "message/interchange.h"
#include "message/piecewise_check.h"
#include "validation_findings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static velmora::message::tShapeCache shapes, onDemandShapes;
  using velmora::fuzz::Findings;
  velmora::message::tInterchange ic(velmora::fuzz::WholeDatabase(), "fuzz.edi");
  ic.Shapes = &shapes;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ic.CheckWholeEnvelope = false;  // checked over the whole file apart: compared below
  try {
    ic.Parse(bytes);
    ic.Validate();
    std::vector<std::string> whole = Findings(ic);
    for (const velmora::message::tTextRow* r : ic.Rows)
      whole.push_back(std::to_string(r->InterchangeIdx) + "=" + r->Text);
    std::vector<std::vector<std::string>> parts;
    velmora::message::tPiecewiseCheck check(velmora::fuzz::OnDemandDatabase(), "fuzz.edi");
    check.Shapes = &onDemandShapes;
    check.PieceBytes = 1;
    // Two threads for one input in eight: starting threads costs more than checking a few messages.
    check.Threads = size > 0 && (data[0] & 0x70) == 0x70 ? 2 : 1;
    check.WindowRows = size > 0 ? 1 + data[0] % 8 : 1;
    check.Run(
        bytes, [&](int pieces) { parts.assign(static_cast<std::size_t>(pieces), {}); },
        [&](int p, const velmora::message::tPiecewiseCheck::tPiece&, const velmora::message::tInterchange& piece) {
          std::vector<std::string>& part = parts[static_cast<std::size_t>(p)];
          for (std::string& f : Findings(piece)) part.push_back(std::move(f));
          for (const velmora::message::tTextRow* r : piece.Rows)
            part.push_back(std::to_string(r->InterchangeIdx) + "=" + r->Text);
        });
    std::vector<std::string> pieces;
    for (const auto& part : parts) pieces.insert(pieces.end(), part.begin(), part.end());
    std::sort(whole.begin(), whole.end());
    std::sort(pieces.begin(), pieces.end());
    if (whole != pieces) __builtin_trap();
    // The envelope of the whole file: the same findings from the pieces' service segments.
    const velmora::message::tFindings envelope = ic.EnvelopeFindings();
    if (envelope.size() != check.Findings.size()) __builtin_trap();
    for (std::size_t k = 0; k < envelope.size(); ++k)
      if (envelope[k].Row != check.Findings[k].Row || envelope[k].Text != check.Findings[k].Text ||
          envelope[k].Position != check.Findings[k].Position)
        __builtin_trap();
  } catch (const std::exception&) {
  }
  return 0;
}
