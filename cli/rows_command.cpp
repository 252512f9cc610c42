/*
 * Reads one interchange completely, then streams one line for each of its rows, with the helpers
 * turning the message pointer and the error text into single cells. An exception on the way
 * becomes a line on err and exit code 2.
 */
#include "rows_command.h"

#include <stdexcept>

#include "message/interchange.h"
#include "message/interchange_file.h"
#include "text_columns.h"

namespace velmora::cli {

using namespace velmora::message;

namespace {

std::string MessageColumn(const tTextRow& row) {
  if (!InMessage(row)) return "-";
  // Every message an interchange files is a tMessage.
  return std::to_string(static_cast<const tMessage*>(row.MessageBase)->MsgIndex);
}

std::string ErrorColumn(const tTextRow& row) {
  std::string s;
  // An error text "A<tab>B", CR LF, "C" becomes "A B | C"; a row without errors gets an empty
  // cell.
  for (const std::string& e : Lines(row.Error)) s += (s.empty() ? "" : " | ") + TabsToBlanks(e);
  return s;
}

}  // namespace

int PrintRows(edifact::tEDIFact& db, const std::string& file, const std::string& encoding, std::ostream& out,
              std::ostream& err) {
  try {
    const tInterchangeFile f = ReadInterchangeFile(db, file, EncodingOf(encoding));
    // Printed after the read has succeeded, so a file that fails to load leaves out untouched.
    out << "row\tlevel\tcard\tmsg\ttag\ttext\terrors\n";
    for (const tTextRow* row : f.Interchange->Rows)
      out << row->InterchangeIdx << '\t' << row->VisInfo.LevelStr(true) << '\t' << row->VisInfo.CardinalityStr() << '\t'
          << MessageColumn(*row) << '\t' << row->Tag() << '\t' << TabsToBlanks(row->Text) << '\t' << ErrorColumn(*row)
          << '\n';
    return f.Interchange->Valid ? 0 : 1;
  } catch (const std::exception& e) {  // unknown encoding, unreadable file
    err << "velmora-cli: " << e.what() << "\n";
    return 2;
  }
}

}  // namespace velmora::cli
