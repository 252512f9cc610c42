#pragma once

// Findings as data: what validation found, with a stable code, a severity and where it is.
// The English texts of the findings also go into the Error texts of rows and messages,
// which the viewer shows; the findings themselves carry what a pipeline needs to act on.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::message {

enum class tSeverity : std::uint8_t { Error, Warning };

// "error" or "warning".
const char* SeverityName(tSeverity s);

// Codes: the syntax error codes of the CONTRL message (data element 0085) where one fits,
// our own codes above 100 for the rest.
namespace codes {
constexpr int kInvalidValue = 12;            // a value that is not allowed (a code, a date)
constexpr int kMissing = 13;                 // a mandatory segment, group, element or component
constexpr int kNotSupportedInPosition = 15;  // a segment out of order or unknown here
constexpr int kTooManyConstituents = 16;     // more data elements or components than defined
constexpr int kInvalidDecimalNotation = 19;  // a decimal mark not allowed
constexpr int kInvalidCharacter = 21;        // a character outside the syntax identifier's repertoire
constexpr int kSyntaxVersion = 2;            // syntax version or level not supported
constexpr int kReferencesDoNotMatch = 28;    // UNT/UNE/UNZ reference differs from its header's
constexpr int kControlCountMismatch = 29;    // UNT/UNE/UNZ count differs from what was received
constexpr int kGroupsAndMessagesMixed = 30;
constexpr int kLowerLevelEmpty = 32;          // an interchange without a message
constexpr int kOutsideMessage = 33;           // a segment outside every message and group
constexpr int kTooManyRepetitions = 35;       // a segment repeated more often than allowed
constexpr int kTooManyGroupRepetitions = 36;  // a segment group repeated more often than allowed
constexpr int kInvalidCharacterType = 37;     // a numeric value that is not a number
constexpr int kMissingDigitBeforeDecimal = 38;
constexpr int kTooLong = 39;
constexpr int kTooShort = 40;
// Our own.
constexpr int kUnknownTag = 101;             // a tag no directory knows
constexpr int kReleaseUnknown = 102;         // the message's release is not in the directories
constexpr int kReleaseFallback = 103;        // checked against an older release than the one named
constexpr int kMessageUnknown = 104;         // the message type is not in its release
constexpr int kHeaderMissing = 105;          // a message without UNH
constexpr int kTrailerMissing = 106;         // UNT, UNE or UNZ missing: the file ends early
constexpr int kUnterminated = 107;           // the last segment has no terminator: the file is cut off
constexpr int kEnvelopeOrder = 108;          // an envelope segment where it does not belong
constexpr int kLayoutBetweenSegments = 109;  // blanks or empty lines between segments
constexpr int kSegmentCountUnreadable = 110;
constexpr int kIncorrectTag = 111;    // a tag shorter than three characters or not in capitals
constexpr int kUserGroupCode = 112;   // a code beginning with Z, not in the UN list: a user group's own
constexpr int kSegmentTooLong = 113;  // a segment longer than a segment may be: only its start is read
}  // namespace codes

struct tFinding {
  int Code = 0;
  tSeverity Severity = tSeverity::Error;
  // Where in the segment: "C507/2380", "0062", "" for the segment as a whole. Completed to
  // "TAG[n]/..." (n: the n-th segment with this tag in its message) by validation.
  std::string Position;
  std::string Text;      // English, the text that also stands in the Error texts
  int ElementPos = 0;    // 1-based position of the data element in the segment; 0: none
  int ComponentPos = 0;  // 1-based position of the component in its composite; 0: none
  // The row the finding is about, as InterchangeIdx; -1: none (a file-level finding
  // located at the end of the text).
  int Row = -1;

  bool IsError() const { return Severity == tSeverity::Error; }
};

using tFindings = std::vector<tFinding>;

// Which checks validation runs. The defaults check everything; ClassicRules() gives exactly the
// findings of the classic rules (no envelope or structure checks, element values left
// unchecked in the whole file as soon as one tag is unknown, the classic release look-up
// and value rules).
struct tCheckRules {
  bool Envelope = true;   // counts and references of UNT, UNE, UNZ, pairing, truncation, repertoire
  bool Structure = true;  // mandatory segments, groups, elements, repetitions, order, extra elements
  bool Classic = false;   // the classic release look-up, value rules and whole-file value switch-off

  static tCheckRules ClassicRules() { return {false, false, true}; }
};

// "severity code position: text" (tabs in the text made blanks), as a line of a list.
std::string FindingLine(const tFinding& f);
// The same appended to out.
void AppendFindingLine(std::string& out, const tFinding& f);

// A finding's position without the number of its segment, in two parts: "PIA[4]/C212/7143"
// gives "PIA" and "/C212/7143"; a position without a number is the first part, whole. Findings
// alike but for that number are of one kind.
std::pair<std::string_view, std::string_view> KindPosition(std::string_view position);

// An element id as directories write it: four digits with leading zeros for simple elements
// ("0031"), composite codes as they stand ("C507").
std::string ElementId(int elementNo);

}  // namespace velmora::message
