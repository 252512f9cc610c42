#pragma once

// One interchange file as velmora-cli's commands read it: the bytes, the parsed and
// validated interchange, and the line of the file where each row starts.

#include <memory>
#include <string>
#include <vector>

#include "edifact/edifact.h"
#include "message/interchange.h"

namespace velmora::cli {

// auto, ascii, utf8 or ebcdic; throws std::invalid_argument("unknown encoding: ...") otherwise.
message::tEDIEncoding EncodingOf(const std::string& name);
// "auto", "ASCII", "UTF8" or "EBCDIC", as the viewer names them.
std::string EncodingName(message::tEDIEncoding encoding);

struct tInterchangeFile {
  std::string Bytes;                                  // the file as read
  std::unique_ptr<message::tInterchange> Interchange;  // owned; parsed and validated
  std::vector<int> Lines;  // per row (InterchangeIdx): the 1-based line of Bytes where its text starts

  int LineOf(const message::tTextRow& row) const { return Lines[static_cast<std::size_t>(row.InterchangeIdx)]; }
};

// Reads, parses and validates a file. Throws std::runtime_error with "cannot read" or the
// parser's message when that fails.
tInterchangeFile ReadInterchangeFile(edifact::tEDIFact& db, const std::string& path, message::tEDIEncoding encoding);

// The lines of a text joined with CR LF (the error texts of rows and messages).
std::vector<std::string> Lines(const std::string& s);
// s with every tab made a blank, for output in columns (element numbers and their message
// are separated by a tab in error texts).
std::string TabsToBlanks(std::string s);
// A row belongs to a message when the message holds it; envelope rows (UNA, UNB, UNG, UNE,
// UNZ) belong to none even though their MessageBase names the message pending when read.
bool InMessage(const message::tTextRow& row);

}  // namespace velmora::cli
