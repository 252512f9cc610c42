#pragma once

// Plain, Qt-free description of one directory release as read from its source
// files. The readers fill it; the compiler turns it into release definitions and
// writes the data file. Texts are UTF-8. Line numbers are 0-based.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::dircompile {

// Where a definition stands in its source file.
struct sSourceRef {
  int FileIdx = -1;  // index into sRelease::Files
  int StartRow = 0;  // first line, 0-based
  int EndRow = 0;    // last line, 0-based, inclusive
};

// One source file: the name it gets in the release's file list and in "UNDir.zip"
// (for example "D.01B/EDED.01B" or "D.01B/EDMD/ORDERS_D.01B"), and its bytes as read.
struct sSourceFile {
  std::string Name;
  std::string Bytes;
};

// Element types, same numbering as tElementTypes.
enum class eElementType : std::uint8_t { Unknown = 0, AN = 1, A = 2, N = 3, Date = 4, Time = 5, Key = 6, Ver = 7 };

struct sElement {
  int No = -1;
  std::string Name, Description, Note;
  eElementType Type = eElementType::Unknown;
  bool Mandatory = false;
  int Min = 0;  // 0 for UN/EDIFACT; VDA: 1-based start column
  int Max = 0;  // maximum length; VDA: field length
  sSourceRef Ref;
};

struct sCode {
  int ElementNo = -1;
  std::string Value, Name, Description;
  sSourceRef Ref;
};

struct sComponent {
  int ElementNo = -1;
  bool Mandatory = false;
};

struct sComposite {
  std::string Code;  // "C002", "E001", "S009"
  std::string Name, Description;
  std::vector<sComponent> Components;
  sSourceRef Ref;
};

struct sSegmentEntry {
  bool Mandatory = false;
  int ElementNo = -1;         // set for a simple element position, else -1
  std::string CompositeCode;  // set for a composite position, else empty
};

struct sSegment {
  std::string Tag;  // three characters
  std::string Name, Function;
  std::vector<sSegmentEntry> Entries;
  sSourceRef Ref;
};

enum class eSection : int { Undef = 0, Header = 1, Detail = 2, Summary = 3 };

// One line of a segment table. A group line stands immediately before its members.
struct sMessageEntry {
  std::string Tag;          // segment tag; empty for a segment group line
  int Group = -1;           // group number for a group line, -1 for a segment line
  std::string Description;  // segment name or group description as the table gives it
  bool Mandatory = false;
  int Max = 1;  // maximum repetitions
  eSection Section = eSection::Undef;
  int Parent = -1;  // index of the enclosing group line in Entries, -1 at top level
};

struct sMessage {
  std::string Name;         // "ORDERS"
  std::string Description;  // "Purchase order message"
  std::string Version;      // "D"
  std::string Rel;          // "01B"
  std::vector<sMessageEntry> Entries;
  sSourceRef Ref;
};

struct sRelease {
  std::string Name;  // "Base", "D.01B", "VDA"
  int Year = -1;
  std::string Revision;
  std::string Suffix;
  bool IsVDA = false;
  bool IsBase = false;    // true: stored with an empty base name
  int ServiceSyntax = 0;  // a service directory of other syntax versions (tRelease::ServiceSyntax)
  std::vector<sSourceFile> Files;
  std::vector<sElement> Elements;
  std::vector<sCode> Codes;
  std::vector<sComposite> Composites;
  std::vector<sSegment> Segments;
  std::vector<sMessage> Messages;
};

// A malformed source file: names the file and the 1-based line.
class tSourceError : public std::runtime_error {
 public:
  tSourceError(const std::string& file, int line, const std::string& what)
      : std::runtime_error(file + ":" + std::to_string(line) + ": " + what), File(file), Line(line) {}
  std::string File;
  int Line;
};

}  // namespace velmora::dircompile
