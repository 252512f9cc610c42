#pragma once

// How the rows grid shows a row: its background by cardinality and parity, and what its first
// column says in each position mode. The frame that shows the grid owns one and sets it (the
// colours from the settings, the modes from clicks on the grid's header); the rows model and
// its delegate read it.

#include <QColor>
#include <QString>

namespace velmora::message {
class tInterchange;
class tTextRow;
struct tFileLines;
}  // namespace velmora::message

namespace velmora::gui {

struct tRowStyle {
  // The first column: 0 the level (and a selector's iteration), 1 the file's line, 2 the
  // message's number, 3 the cardinality.
  int PosMode = 0;
  // 0: the structure lines before each row's text; 1: the text alone.
  int ViewMode = 0;
  // Row backgrounds, even and odd, by the row's cardinality.
  QColor Structure, StructureOdd, Master, MasterOdd, Selector, SelectorOdd, Multi, MultiOdd, Unknown, UnknownOdd;
  // Where the rows are in the file as read (borrowed; nullptr: none known).
  const message::tFileLines* Lines = nullptr;

  QColor Color(const message::tTextRow& row) const;
  // The text of the first column for a row of ic in the current position mode.
  QString PosText(const message::tTextRow& row, const message::tInterchange* ic) const;
};

// Whether lines are those of the rows of ic: lines are read with the file, rows made otherwise
// (an edit that split a row, a new file) leave them behind.
bool LinesKnown(const message::tFileLines* lines, const message::tInterchange* ic);
// The 1-based line of the file row begins on, as velmora-cli check prints it; a row counts one
// line when the lines are not known.
int RowLine(const message::tFileLines* lines, const message::tInterchange* ic, int row);

}  // namespace velmora::gui
