// libFuzzer target: an interchange of arbitrary bytes parsed and validated against the
// built-in release database, with the row analysis, then one row edited and undone. The
// same bytes validated window by window, against the database reading its releases on
// demand, and cut into pieces validated on two threads, must give the same findings (the
// target traps otherwise). Inputs are cut at kMaxBytes (a few messages: what is longer only
// repeats the work). Each input gets new interchanges: memory kept from one input to the next
// makes libFuzzer search the whole heap for leaks after every input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "edifact/edifact.h"
#include "embedded_data.h"
#include "message/interchange.h"
#include "message/piecewise_check.h"

namespace {

constexpr std::size_t kMaxBytes = 2048;

// Row findings with their row index and tag, message verdicts with their index; sorted.
std::vector<std::string> Findings(const velmora::message::tInterchange& ic) {
  std::vector<std::string> out;
  for (const velmora::message::tTextRow* r : ic.Rows)
    if (!r->Error.empty()) out.push_back(std::to_string(r->InterchangeIdx) + r->Tag() + r->Error);
  for (const auto& g : ic.Groups)
    for (const auto& m : g->Messages) out.push_back(std::to_string(m->MsgIndex) + (m->Valid ? "+" : "-") + m->Error);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static velmora::edifact::tEDIFact* db = [] {
    auto* d = new velmora::edifact::tEDIFact;  // shared by every run
    d->LoadFromMemory(velmora::EmbeddedDataFile());
    return d;
  }();
  static velmora::edifact::tEDIFact* onDemand = [] {
    auto* d = new velmora::edifact::tEDIFact;
    static const std::vector<std::uint64_t> starts = velmora::EmbeddedDataReleaseStarts();
    d->LoadFromMemoryOnDemand(velmora::EmbeddedDataFile(), starts, velmora::EmbeddedDataTexts());
    return d;
  }();
  velmora::message::tInterchange ic(db, "fuzz.edi");
  velmora::message::tInterchange w(onDemand, "fuzz.edi");
  size = std::min(size, kMaxBytes);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ic.CheckWholeEnvelope = false;  // checked over the whole file apart: compared below
  try {
    ic.Parse(bytes);
    ic.Validate();
    std::vector<std::string> whole = Findings(ic);
    std::vector<std::string> windows;
    w.WindowRows = size > 0 ? 1 + data[0] % 8 : 1;
    w.ValidateInWindows(
        bytes, [&] { windows.clear(); },
        [&] {
          const std::vector<std::string> part = Findings(w);
          windows.insert(windows.end(), part.begin(), part.end());
        });
    std::sort(whole.begin(), whole.end());
    std::sort(windows.begin(), windows.end());
    if (whole != windows) __builtin_trap();
    // Cut after every UNT and validated on two threads: the same findings, and rows with the
    // same texts at the same places.
    std::vector<std::vector<std::string>> parts;
    velmora::message::tPiecewiseCheck check(onDemand, "fuzz.edi");
    check.PieceBytes = 1;
    check.Threads = 2;
    check.WindowRows = w.WindowRows;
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
    for (const velmora::message::tTextRow* r : ic.Rows)
      whole.push_back(std::to_string(r->InterchangeIdx) + "=" + r->Text);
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
    ic.CheckWholeEnvelope = true;
    for (const velmora::message::tTextRow* r : ic.Rows) {
      (void)r->VisInfo.LevelStr(true);
      (void)r->VisInfo.CardinalityStr();
      (void)r->MessageSelector();
    }
    if (ic.Rows.Count() > 0) {
      ic.UpdateRow(ic.Rows.Count() / 2, "DTM+137:20230214:102");
      ic.Undo();  // both validate the edited message again
    }
    (void)ic.Errors();
  } catch (const std::exception&) {
  }
  return 0;
}
