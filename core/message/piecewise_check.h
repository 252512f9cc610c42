#pragma once

// Validating a large interchange file on several threads. The decoded text is cut into
// pieces that end with a UNT segment; every piece is parsed and validated window by window
// (tInterchange::OnWindow) by an interchange of its own thread, with row, message and group
// indices counting on over the whole file, and the findings are those of validating the
// whole file in one interchange.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "message/interchange.h"

namespace velmora::edifact {
class tEDIFact;
}

namespace velmora::message {

// The interchanges a check validates on, kept from one check to the next: each keeps the
// working copies of the definitions it met, its tree shapes and its spare rows, so that the
// next file's check does not make them again. A check borrows a workspace for its run; one
// workspace serves one check at a time (a thread that checks many files keeps one).
class tCheckWorkspace {
 public:
  tCheckWorkspace();
  ~tCheckWorkspace();
  tCheckWorkspace(const tCheckWorkspace&) = delete;
  tCheckWorkspace& operator=(const tCheckWorkspace&) = delete;

 private:
  friend class tPiecewiseCheck;
  std::vector<std::unique_ptr<tInterchange>> fInterchanges;  // owned; one per thread of a check
};

class tPiecewiseCheck {
 public:
  // A piece of the decoded text: where it is, the indices its first row, message and group
  // get, and the line of the text (1-based, counted in LF) where it begins.
  struct tPiece {
    std::string_view Text;
    std::size_t Offset = 0;
    tInterchange::tPieceStart Start;
    std::int64_t FirstLine = 1;
  };

  tPiecewiseCheck(edifact::tEDIFact* aEdifact, std::string aFilename);

  edifact::tEDIFact* EDIFACT;  // borrowed; look-ups run on several threads at once
  std::string Filename;
  // How to read the bytes; after Run, the encoding read (see tEdiParser::Parse).
  tEDIEncoding Encoding_Load = ediEnc_Auto;
  // Threads to validate on; 0: one per processor the process may run on (at most 8;
  // AllowedProcessors), asked only for a text large enough to be cut.
  int Threads = 0;
  // The size pieces are cut at (at the first UNT after it); 0: from the file's size and the
  // threads, so that every thread gets several pieces. Texts that cannot be cut (VDA records,
  // delimiters that are not single bytes) and small ones are checked as one piece.
  std::size_t PieceBytes = 0;
  tCheckRules Rules;               // which checks run; the envelope is checked over the whole file after the pieces
  bool RowLinesInMessages = true;  // see tInterchange::RowLinesInMessages
  // After Run: the envelope's findings over the whole file (each naming its row, positions
  // complete), and a file cut off inside its last segment.
  tFindings Findings;
  int WindowRows = 400;  // see tInterchange::WindowRows; fewer on threads: their working sets stay in cache
  // After Run: the layout skipped between segments over the whole file, as tokenizing the
  // whole decoded text counts it (offsets into that text, rows counted over the file).
  tLayoutSkipped LayoutSkipped;
  // Borrowed; when set, the run validates on its interchanges and leaves them there for the
  // next run (they must have been made for the same database). Otherwise the run makes its own.
  tCheckWorkspace* Workspace = nullptr;
  // Borrowed, when set: where the interchanges of the run take their tree shapes from (see
  // tInterchange::Shapes); it must outlive them (those of a workspace too).
  tShapeCache* Shapes = nullptr;
  // When set, Run checks the file on its threads without calling back, then reads it once more
  // on the calling thread: onPass(pieces) once and every window in file order, its rows holding
  // the envelope findings of the whole file that name them, for a caller that writes the rows
  // out as they come.
  bool InOrder = false;
  // Borrowed, when set: Run reports the bytes validated (the first pass up to 900 thousandths,
  // the passes after it the rest) and, once the job is asked to stop, ends within a window of
  // rows on every thread, throwing edifact::tJobStopped after they have joined. The bytes are
  // only read; Encoding_Load, Findings and LayoutSkipped keep what they held before, and
  // onWindow may have had some windows (the caller throws away what it made of them).
  edifact::tJobControl* Job = nullptr;

  // Decodes the bytes, cuts the text into pieces and validates them. onPass(pieces) comes
  // before the pieces are validated, and once more when they are validated again without
  // element value checks (a window showed a message without release or a row without
  // segment, so the whole file's values go unchecked: see tInterchange::ValidateInWindows).
  // onWindow(index, piece, interchange) gets each window validated, on the thread that
  // validates the piece: the windows of one piece in order, different pieces at the same
  // time. Throws what parsing or a callback throws, after every thread has stopped.
  void Run(std::string_view bytes, const std::function<void(int)>& onPass,
           const std::function<void(int, const tPiece&, const tInterchange&)>& onWindow);

  // Where text can be cut: after the first UNT segment that makes a piece of pieceBytes or
  // more since the previous cut (from the text's start; from: after the service string advice),
  // given the delimiters of una (single bytes that are not letters, digits or line breaks;
  // otherwise nothing is cut). Each offset follows the terminator of a UNT segment.
  static std::vector<std::size_t> CutPoints(std::string_view text, const tUNA& una, std::size_t from,
                                            std::size_t pieceBytes);

 private:
  void RunPasses(std::string_view bytes, const std::function<void(int)>& onPass,
                 const std::function<void(int, const tPiece&, const tInterchange&)>& onWindow);
};

}  // namespace velmora::message
