#pragma once

// The envelope of an interchange: UNB/UNZ, UNG/UNE and UNH/UNT in pairs, with matching
// references and the counts the trailers state, and a file that ends inside one of them.
// Fed the service segments of a file in file order, so that a file checked in pieces on
// several threads is checked as a whole afterwards.

#include <string>
#include <string_view>

#include "message/edi_parser.h"
#include "message/finding.h"
#include "message/una.h"

namespace velmora::message {

class tEnvelopeCheck {
 public:
  explicit tEnvelopeCheck(const tUNA& una) : fUNA(una) {}

  // True for the tags Add wants: UNB, UNG, UNH, UNT, UNE, UNZ.
  static bool IsEnvelopeTag(std::string_view tag);
  // The next service segment of the file (its row index, upper-case tag and text); other
  // segments may be passed and are ignored.
  void Add(int row, std::string_view tag, std::string_view text);
  // The end of the file: lastRow is the index of its last row (-1: none).
  void Finish(int lastRow);

  tFindings Findings;  // in the order found; each names its row

 private:
  struct tOpen {
    bool Open = false;
    int Row = -1;
    std::string Reference;
    int Count = 0;         // messages (or groups) received inside
    std::string Position;  // of its header: "UNB[1]"
  };
  std::string Element(std::string_view text, int n) const;  // data element n (0: the tag), first component
  // A finding at row, whose segment is at anchor ("UNZ[1]"); element: "0036" or empty.
  void Add(int row, const std::string& anchor, int code, std::string text, const std::string& element = {});
  // A trailer's reference against its header's, and the count it states against what came.
  void CheckReference(int row, const char* trailer, const char* header, const std::string& reference,
                      const std::string& expected, const char* element);
  void CheckCount(int row, const char* trailer, const std::string& count, int received, const std::string& what,
                  const char* element);
  void CloseMessage(int row, std::string_view text);
  void CloseGroup(int row, std::string_view text);
  void CloseInterchange(int row, std::string_view text);

  const tUNA& fUNA;
  tOpen fInterchange, fGroup, fMessage;
  int fGroups = 0;      // groups of the open interchange
  int fBare = 0;        // messages of the open interchange outside its groups
  bool fMixed = false;  // the open interchange mixes groups and messages: said once
  std::string fAt;      // the position of the segment being added
  int fSeen[4] = {};    // UNB, UNG, UNE, UNZ met: the n of their positions
  bool fAnyInterchange = false;
};

// The syntax identifier and version of a UNB segment's S001 ("UNOC", 4); empty and 0 when
// it has none.
void ReadSyntaxIdentifier(std::string_view unb, const tUNA& una, std::string& identifier, int& version);
// The same from the first UNB segment in the first 64 KB of a text; false when there is none.
bool FindSyntaxIdentifier(std::string_view text, const tUNA& una, std::string& identifier, int& version);

// The warning that blanks, tabs or empty lines stand between segments (found while
// tokenizing, which skips them as layout), at the row after the first of them; Code 0 when
// there were none. lastRow: the index of the file's last row.
tFinding LayoutFinding(const tLayoutSkipped& layout, int lastRow);

// True when the text's last segment lacks its terminator: the text ends, after layout
// (blanks and line breaks), with something other than an unreleased segment terminator.
bool EndsUnterminated(std::string_view text, const tUNA& una);

}  // namespace velmora::message
