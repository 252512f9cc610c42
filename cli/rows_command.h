#pragma once

// velmora-cli rows: the rows of one interchange as the viewer's grid shows them.

#include <ostream>
#include <string>

#include "edifact/edifact.h"

namespace velmora::cli {

// Prints a header and one tab-separated line per row: row index, level (loop counters and
// iteration), cardinality, message index ("-" outside messages), tag, text and the row's
// error lines joined with " | ". encoding: auto, ascii, utf8 or ebcdic.
// Returns 0 when the interchange is valid, 1 when not, 2 when the file cannot be read.
int PrintRows(edifact::tEDIFact& db, const std::string& file, const std::string& encoding, std::ostream& out,
              std::ostream& err);

}  // namespace velmora::cli
