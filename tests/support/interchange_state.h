#pragma once

// What validation left on an interchange, as text: two interchanges checked alike give the
// same text.

#include <ostream>
#include <sstream>
#include <string>

#include "message/interchange.h"

namespace velmora::test {

inline void PutFindings(std::ostream& out, const message::tFindings& findings) {
  for (const message::tFinding& f : findings)
    out << " [" << f.Code << ' ' << static_cast<int>(f.Severity) << ' ' << f.Position << ' ' << f.ElementPos << ':'
        << f.ComponentPos << " @" << f.Row << ' ' << f.Text << ']';
}

// Everything validation leaves, one line a row, message and group.
inline std::string InterchangeState(const message::tInterchange& ic) {
  std::ostringstream out;
  for (const message::tTextRow* row : ic.Rows) {
    out << row->InterchangeIdx << ' ' << row->Text << " | " << row->Error << " | seg " << row->Segment << " card "
        << row->VisInfo.Cardinality << " indent " << row->VisInfo.Indent << " loops";
    for (int l : row->VisInfo.Loops) out << ' ' << l;
    PutFindings(out, row->Findings);
    out << '\n';
  }
  for (const auto& g : ic.Groups) {
    out << "group " << g->GrpIndex << " valid " << g->Valid << '\n';
    for (const auto& m : g->Messages) {
      out << " message " << m->MsgIndex << " valid " << m->Valid << " unchecked " << m->Unchecked << " release "
          << m->Release << " | " << m->Error << " |";
      PutFindings(out, m->Findings);
      out << '\n';
    }
  }
  out << "valid " << ic.Valid << " |";
  PutFindings(out, ic.Findings);
  return out.str();
}

}  // namespace velmora::test
