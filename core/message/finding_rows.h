#pragma once

// Where the findings of an interchange are, for stepping from one to the next and for lists
// that lead to their rows: the rows holding them in file order, the findings of a message, a
// group or the whole file with their rows, and the row a line of the file begins.

#include <cstddef>
#include <vector>

#include "message/finding.h"

namespace velmora::message {

class tInterchange;
class tMessageBase;
class tMessageGroup;
class tTextRows;

// A finding with the row it leads to (InterchangeIdx). Finding is borrowed from the
// interchange and valid until it is validated or parsed again.
struct tRowFinding {
  int Row = 0;
  const tFinding* Finding = nullptr;
};

// The rows holding a finding of severity `severity` (rows' own, messages' and the
// interchange's at a row; one at no row counts at the last row), ascending, each once.
std::vector<int> FindingRows(const tInterchange& ic, tSeverity severity);

// The first of rows after `from` (forward) or before it, wrapping round at either end; -1
// when rows is empty. rows: ascending.
int StepFindingRow(const std::vector<int>& rows, int from, bool forward);

// The findings of a message (its own and its rows'), of every message of a group, or of the
// whole file (rows outside messages and the file's own included), ordered by row, at most
// limit of them; total (when given) gets how many there are in all.
std::vector<tRowFinding> MessageFindings(const tInterchange& ic, const tMessageBase& m, std::size_t limit,
                                         std::size_t* total = nullptr);
std::vector<tRowFinding> GroupFindings(const tInterchange& ic, const tMessageGroup& g, std::size_t limit,
                                       std::size_t* total = nullptr);
// The findings of some rows (a node's), in their order.
std::vector<tRowFinding> RowsFindings(const tTextRows& rows, std::size_t limit, std::size_t* total = nullptr);
std::vector<tRowFinding> InterchangeFindings(const tInterchange& ic, std::size_t limit, std::size_t* total = nullptr);

// The findings of a list, each kind once (alike but for the number of their segment, in one
// message: KindPosition), as velmora-cli check prints them: the first of each kind in order,
// with how many more there are of it.
struct tFoldedFinding {
  tRowFinding First;
  std::size_t More = 0;
};
std::vector<tFoldedFinding> FoldFindings(const tInterchange& ic, const std::vector<tRowFinding>& findings);

// The row that begins on `line` of the file, else the last row beginning before it (the
// first row for a line before every row); -1 without rows. lines: the 1-based line each
// row begins on, by InterchangeIdx (ascending).
int RowAtLine(const std::vector<int>& lines, int line);

}  // namespace velmora::message
