#pragma once

// velmora-cli rows: the rows of one interchange as the viewer's grid shows them.

#include <cstdint>
#include <ostream>
#include <string>

#include "edifact/edifact.h"

namespace velmora::cli {

// Prints a header and one tab-separated line per row: row index, level (loop counters and
// iteration), cardinality, message index ("-" outside messages), tag, text and the row's
// error lines joined with " | ". encoding: auto, ascii, utf8 or ebcdic.
// The rows are printed window by window as the file is read (ReadRowsInOrder), never all held.
// Returns 0 when the interchange is valid, 1 when not, 2 when the file cannot be read (or
// holds more than maxBytes; 0: any size).
int PrintRows(edifact::tEDIFact& db, const std::string& file, const std::string& encoding, std::uint64_t maxBytes,
              std::ostream& out, std::ostream& err);

}  // namespace velmora::cli
