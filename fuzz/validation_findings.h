#pragma once

// What the validation targets compare: the built-in release database (read whole, or its
// releases on demand) and the findings of an interchange as sortable lines.

#include <cstdint>
#include <string>
#include <vector>

#include "edifact/edifact.h"
#include "embedded_data.h"
#include "message/interchange.h"

namespace velmora::fuzz {

// Read once, shared by every run.
inline edifact::tEDIFact* WholeDatabase() {
  static edifact::tEDIFact* db = [] {
    auto* d = new edifact::tEDIFact;
    d->LoadFromMemory(EmbeddedDataFile());
    return d;
  }();
  return db;
}

inline edifact::tEDIFact* OnDemandDatabase() {
  static edifact::tEDIFact* db = [] {
    auto* d = new edifact::tEDIFact;
    static const std::vector<std::uint64_t> starts = EmbeddedDataReleaseStarts();
    d->LoadFromMemoryOnDemand(EmbeddedDataFile(), starts, EmbeddedDataTexts());
    return d;
  }();
  return db;
}

// Row findings with their row index and tag, message verdicts with their index.
inline std::vector<std::string> Findings(const message::tInterchange& ic) {
  std::vector<std::string> out;
  for (const message::tTextRow* r : ic.Rows)
    if (!r->Error.empty()) out.push_back(std::to_string(r->InterchangeIdx) + r->Tag() + r->Error);
  for (const auto& g : ic.Groups)
    for (const auto& m : g->Messages) out.push_back(std::to_string(m->MsgIndex) + (m->Valid ? "+" : "-") + m->Error);
  return out;
}

}  // namespace velmora::fuzz
