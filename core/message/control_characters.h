#pragma once

// Control characters in an interchange: the tokenizer keeps them out of the segments' texts and
// skips them between segments, and these findings report them, so that no byte of a file is
// lost unseen. Line breaks are layout, and end-of-file marks (1A) at the very end are allowed.

#include "message/edi_parser.h"
#include "message/finding.h"

namespace velmora::message {

class tTextRow;

// The finding about the control characters a segment held (Code 0: none): one for the segment,
// at the first of them.
tFinding SegmentControlFinding(const tTextRow& row);

// The finding about the control characters between segments (Code 0: none), at the row after
// the first of them; lastRow: the index of the file's last row (-1: no row, then the finding is
// about the file).
tFinding ControlFinding(const tLayoutSkipped& layout, int lastRow);
// The error that segments longer than tEdiParser::kMaxSegmentBytes were read cut to that
// length, at the first of them; Code 0 when there was none.
tFinding LongSegmentFinding(const tLayoutSkipped& layout, int lastRow);

}  // namespace velmora::message
