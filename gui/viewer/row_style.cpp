/*
 * Works out a row's background and first-column text from the modes and colours in the style. Line
 * numbers come from the lines read with the file, or from the row's own index while the two do not
 * match.
 */
#include "viewer/row_style.h"

#include "message/interchange.h"
#include "message/interchange_file.h"
#include "viewer/view_vcl.h"

namespace velmora::gui {

using namespace velmora::message;

QColor tRowStyle::Color(const tTextRow& row) const {
  const tVisInfo& v = row.VisInfo;
  // Rows of one selector iteration share a shade; other rows alternate by their index.
  const bool odd = (v.Cardinality == carSelector ? v.Iteration : row.InterchangeIdx) % 2 != 0;
  switch (v.Cardinality) {
    case carStructure:
      return odd ? StructureOdd : Structure;
    case carMaster:
      return odd ? MasterOdd : Master;
    case carSelector:
      return odd ? SelectorOdd : Selector;
    case carMulti:
      return odd ? MultiOdd : Multi;
    default:
      return odd ? UnknownOdd : Unknown;
  }
}

QString tRowStyle::PosText(const tTextRow& row, const tInterchange* ic) const {
  switch (PosMode) {
    case 1:
      return QString::number(RowLine(Lines, ic, row.InterchangeIdx));  // the file's line, as the check prints it
    case 2:
      return row.MessageIdx > 0 ? QString::number(row.MessageIdx) : QString();
    case 3:
      return Q(row.VisInfo.CardinalityStr());
    default: {
      QString s = Q(row.VisInfo.LevelStr(false));
      if (row.VisInfo.IsSelector && !row.VisInfo.IsChildSelector) s += " #" + QString::number(row.VisInfo.Iteration);
      return s;
    }
  }
}

bool LinesKnown(const tFileLines* lines, const tInterchange* ic) {
  // Counts are compared: after a row is split, 10 lines face 11 rows and the lines are no longer
  // used.
  return lines && ic && lines->Rows.size() == static_cast<std::size_t>(ic->Rows.Count());
}

int RowLine(const tFileLines* lines, const tInterchange* ic, int row) {
  return LinesKnown(lines, ic) ? lines->LineOf(row) : row + 1;
}

}  // namespace velmora::gui
