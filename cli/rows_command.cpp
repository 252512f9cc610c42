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

int PrintRows(edifact::tEDIFact& db, const std::string& file, const std::string& encoding, std::uint64_t maxBytes,
              std::ostream& out, std::ostream& err) {
  try {
    const tEDIEncoding enc = EncodingOf(encoding);
    // Written window by window: the rows of one window are held at a time. The header once the
    // file has been read (a file that cannot be read prints none).
    std::string text;
    bool header = false;
    auto printHeader = [&] {
      if (!header) out << "row\tlevel\tcard\tmsg\ttag\ttext\terrors\n";
      header = true;
    };
    const bool valid = ReadRowsInOrder(db, file, enc, maxBytes, [&](const tInterchange& ic) {
      printHeader();
      text.clear();
      for (const tTextRow* row : ic.Rows) {
        text += std::to_string(row->InterchangeIdx);
        text += '\t';
        text += row->VisInfo.LevelStr(true);
        text += '\t';
        text += row->VisInfo.CardinalityStr();
        text += '\t';
        text += MessageColumn(*row);
        text += '\t';
        text += row->Tag();
        text += '\t';
        text += TabsToBlanks(row->Text);
        text += '\t';
        text += ErrorColumn(*row);
        text += '\n';
      }
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
    });
    printHeader();
    return valid ? 0 : 1;
  } catch (const std::exception& e) {  // unknown encoding, unreadable file
    err << "velmora-cli: " << e.what() << "\n";
    return 2;
  }
}

}  // namespace velmora::cli
