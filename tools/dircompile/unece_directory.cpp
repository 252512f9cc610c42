// Readers of the directory files EDED (elements), EDCD (composites), EDSD (segments)
// and UNCL (code lists) in the layout used since D.99B: change indicators in the
// first columns, the tag at column 6 (EDED, UNCL) or 8 (EDCD, EDSD), labelled
// paragraphs continued by indentation, entries separated by rule lines.

#include "unece_parse.h"

#include <optional>

namespace velmora::dircompile::unece {

// Removes a trailing usage indicator "[B]", "[I]", "[C]" or "[]".
std::string DropUsage(std::string_view text) {
  std::string s = Trim(text);
  if (!s.empty() && s.back() == ']') {
    std::size_t open = s.rfind('[');
    if (open != std::string::npos && s.size() - open <= 3) s = Trim(std::string_view(s).substr(0, open));
  }
  return s;
}

bool IsElementNo(std::string_view s) {
  return s.size() == 4 && IsDigits(s);
}

bool IsCompositeCode(std::string_view s) {
  return s.size() == 4 && (s[0] == 'C' || s[0] == 'E' || s[0] == 'S') && IsDigits(s.substr(1));
}

bool IsSegmentTag(std::string_view s) {
  if (s.size() != 3) return false;
  for (char c : s) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

// "an..35", "a3", "n..15".
bool ParseRepr(std::string_view s, eElementType& type, int& max) {
  if (s.starts_with("an")) {
    type = eElementType::AN;
    s.remove_prefix(2);
  } else if (s.starts_with("a")) {
    type = eElementType::A;
    s.remove_prefix(1);
  } else if (s.starts_with("n")) {
    type = eElementType::N;
    s.remove_prefix(1);
  } else {
    return false;
  }
  if (s.starts_with("..")) s.remove_prefix(2);
  if (!IsDigits(s) || s.size() > 6) return false;
  max = std::stoi(std::string(s));
  return max > 0;
}

bool IsRepr(std::string_view s) {
  eElementType t;
  int max;
  return ParseRepr(s, t, max);
}

namespace {

constexpr std::size_t kElementCol = 5;  // EDED and UNCL: element number, labels, code values
constexpr std::size_t kTagCol = 7;      // EDCD and EDSD: composite or segment tag, labels
constexpr std::size_t kCodeTextCol = 11;

bool IsStatus(std::string_view s) {
  return s == "M" || s == "C";
}

// Tag and name of an entry's first line: change indicators before tagCol, the tag,
// then the name.
struct tHeader {
  std::string Tag, Name;
};

// A long name goes on in the lines below, up to the first blank line; row is left on
// the header's last line.
std::optional<tHeader> ReadHeader(const std::vector<std::string>& lines, int& row, int lastRow, std::size_t tagCol,
                                  std::size_t tagLen) {
  std::string_view line = lines[static_cast<std::size_t>(row)];
  if (line.size() < tagCol + tagLen || !IsIndicatorPrefix(line.substr(0, tagCol))) return std::nullopt;
  std::string_view rest = line.substr(tagCol);
  std::size_t end = rest.find_first_of(" \t");
  if (end == std::string_view::npos) end = rest.size();
  if (end != tagLen) return std::nullopt;
  tHeader h{std::string(rest.substr(0, tagLen)), Trim(rest.substr(tagLen))};
  auto goesOn = [tagCol](std::string_view next) {
    return !IsBlank(next) && next.size() > tagCol && next[tagCol] == ' ' &&
           IsIndicatorPrefix(next.substr(0, tagCol + 1));
  };
  while (NextLineIf(lines, row, lastRow, goesOn)) {
    h.Name += ' ';
    h.Name += Trim(std::string_view(lines[static_cast<std::size_t>(row)]).substr(tagCol + 1));
  }
  h.Name = DropUsage(h.Name);
  return h;
}

// A numbered line of EDCD ("010    1001  Document name code   C   an..3") or EDSD
// ("020    C106 DOCUMENT/MESSAGE IDENTIFICATION   C   1", "030    1225 ...  C   1 an..3").
// A long name continues on the next lines, the last of them carries status and
// representation. row is left on the last line read.
tPosition ReadPosition(const tTextFile& file, int& row, int lastRow, bool withRepeat) {
  const std::string& line = file.Lines[static_cast<std::size_t>(row)];
  std::vector<std::string_view> words = Words(line);
  std::size_t w = 1;  // after the position number
  while (w < words.size() && IsIndicatorPrefix(words[w])) ++w;
  if (w >= words.size() || !(IsElementNo(words[w]) || (withRepeat && IsCompositeCode(words[w])))) {
    Fail(file, row, "expected a data element or composite after the position number");
  }
  tPosition pos;
  pos.Ref = std::string(words[w]);
  std::vector<std::string_view> tail(words.begin() + static_cast<std::ptrdiff_t>(w) + 1, words.end());
  do {
    std::size_t n = tail.size();
    if (!withRepeat && n >= 2 && IsStatus(tail[n - 2]) && IsRepr(tail[n - 1])) {
      pos.Mandatory = tail[n - 2] == "M";
      return pos;
    }
    if (withRepeat) {
      if (n >= 3 && IsStatus(tail[n - 3]) && IsDigits(tail[n - 2]) && IsRepr(tail[n - 1])) {
        pos.Mandatory = tail[n - 3] == "M";
        return pos;
      }
      if (n >= 2 && IsStatus(tail[n - 2]) && IsDigits(tail[n - 1])) {
        pos.Mandatory = tail[n - 2] == "M";
        return pos;
      }
    }
  } while (NextIndentedLine(file.Lines, row, lastRow, tail));
  Fail(file, row, "no status and representation for position " + std::string(words[0]));
}

// Calls readEntry(block, header, row) for each entry of the file, row standing on the
// header's last line. The header holds a tag of tagLen characters at tagCol that isTag
// accepts; else the file fails with expected.
template <class tReadEntry>
void ForEachEntry(const tTextFile& file, std::size_t tagCol, std::size_t tagLen, bool (*isTag)(std::string_view),
                  const char* expected, tReadEntry readEntry) {
  for (const tBlock& b : SplitBlocks(file.Lines)) {
    int row = FirstTextRow(file.Lines, b.First, b.Last);
    std::optional<tHeader> head = ReadHeader(file.Lines, row, b.Last, tagCol, tagLen);
    if (!head || !isTag(head->Tag)) Fail(file, row, expected);
    readEntry(b, *head, row);
  }
}

sElement ReadElement(const tTextFile& file, const tBlock& b, const tHeader& head, int headRow) {
  const auto& lines = file.Lines;
  sElement e;
  e.No = std::stoi(head.Tag);
  e.Name = head.Name;
  e.Ref = {file.FileIdx, b.First, b.Last};
  bool haveRepr = false;
  ForEachTextLine(lines, headRow + 1, b.Last, [&](const std::string& line, int& row) {
    if (HasLabel(line, kElementCol, "Desc:")) {
      e.Description = ReadParagraph(lines, row, b.Last, kElementCol, 5);
    } else if (HasLabel(line, kElementCol, "Note:")) {
      e.Note = ReadParagraph(lines, row, b.Last, kElementCol, 5);
    } else if (HasLabel(line, kElementCol, "Repr:")) {
      int reprRow = row;
      std::string repr = ReadParagraph(lines, row, b.Last, kElementCol, 5);
      if (!ParseRepr(repr, e.Type, e.Max)) Fail(file, reprRow, "cannot read representation '" + repr + "'");
      haveRepr = true;
    } else {
      Fail(file, row, "unexpected line in data element " + head.Tag);
    }
  });
  if (!haveRepr) Fail(file, b.Last, "data element " + head.Tag + " has no representation");
  return e;
}

sComposite ReadComposite(const tTextFile& file, const tBlock& b, const tHeader& head, int headRow) {
  sComposite c;
  c.Code = head.Tag;
  c.Name = head.Name;
  c.Ref = {file.FileIdx, b.First, b.Last};
  ForEachTextLine(file.Lines, headRow + 1, b.Last, [&](const std::string& line, int& row) {
    if (HasLabel(line, kTagCol, "Desc:")) {
      c.Description = ReadParagraph(file.Lines, row, b.Last, kTagCol, 5);
    } else if (IsPositionLine(line)) {
      tPosition pos = ReadPosition(file, row, b.Last, false);
      c.Components.push_back({std::stoi(pos.Ref), pos.Mandatory});
    } else if (line[0] != ' ') {
      Fail(file, row, "unexpected line in composite " + c.Code);
    }
    // Other indented lines belong to notes.
  });
  if (c.Components.empty()) Fail(file, b.Last, "composite " + c.Code + " has no components");
  return c;
}

sSegment ReadSegment(const tTextFile& file, const tBlock& b, const tHeader& head, int headRow) {
  sSegment s;
  s.Tag = head.Tag;
  s.Name = head.Name;
  s.Ref = {file.FileIdx, b.First, b.Last};
  ForEachTextLine(file.Lines, headRow + 1, b.Last, [&](const std::string& line, int& row) {
    if (HasLabel(line, kTagCol, "Function:")) {
      s.Function = ReadParagraph(file.Lines, row, b.Last, kTagCol, 9);
    } else if (IsPositionLine(line)) {
      s.Entries.push_back(SegmentEntryOf(ReadPosition(file, row, b.Last, true)));
    } else if (line[0] != ' ') {
      Fail(file, row, "unexpected line in segment " + s.Tag);
    }
    // Other indented lines are components of a composite position or notes.
  });
  return s;
}

// The codes of one element's list, added to out.
void ReadCodeList(const tTextFile& file, const tBlock& b, const tHeader& head, int headRow, std::vector<sCode>& out) {
  const auto& lines = file.Lines;
  int elementNo = std::stoi(head.Tag);
  sCode* code = nullptr;
  bool inNote = false;
  ForEachTextLine(lines, headRow + 1, b.Last, [&](const std::string& line, int& row) {
    if (!code && (HasLabel(line, kElementCol, "Desc:") || HasLabel(line, kElementCol, "Repr:") ||
                  HasLabel(line, kElementCol, "Note:"))) {
      ReadParagraph(lines, row, b.Last, kElementCol, 5);
      return;
    }
    std::size_t valueCol = line.find_first_not_of(' ', kElementCol);
    if (valueCol < kElementCol + 2 && IsIndicatorPrefix(std::string_view(line).substr(0, kElementCol))) {
      // A code line: value at column 6 (a few at 7), name at column 12.
      code = &AddCodeLine(file, row, elementNo, std::string_view(line).substr(valueCol), out);
      inNote = false;
      return;
    }
    if (code && inNote) {
      // The code's note is not part of its description; it runs to the next code.
      code->Ref.EndRow = row;
      return;
    }
    if (!code || line.size() <= kCodeTextCol || !IsIndicatorPrefix(std::string_view(line).substr(0, kCodeTextCol))) {
      Fail(file, row, "unexpected line in code list " + head.Tag);
    }
    code->Ref.EndRow = row;
    if (HasLabel(line, kCodeTextCol, "Note:")) {
      inNote = true;
    } else {
      // A long name goes on in the name column.
      ContinueCode(file, row, line[kCodeTextCol] != ' ', line, *code);
    }
  });
}

}  // namespace

void ReadElements(const tTextFile& file, std::vector<sElement>& out) {
  ForEachEntry(file, kElementCol, 4, IsElementNo, "expected a data element number in column 6",
               [&](const tBlock& b, const tHeader& head, int row) { out.push_back(ReadElement(file, b, head, row)); });
}

void ReadComposites(const tTextFile& file, std::vector<sComposite>& out) {
  ForEachEntry(
      file, kTagCol, 4, IsCompositeCode, "expected a composite code in column 8",
      [&](const tBlock& b, const tHeader& head, int row) { out.push_back(ReadComposite(file, b, head, row)); });
}

void ReadSegments(const tTextFile& file, std::vector<sSegment>& out) {
  ForEachEntry(file, kTagCol, 3, IsSegmentTag, "expected a segment tag in column 8",
               [&](const tBlock& b, const tHeader& head, int row) { out.push_back(ReadSegment(file, b, head, row)); });
}

void ReadCodes(const tTextFile& file, std::vector<sCode>& out) {
  ForEachEntry(file, kElementCol, 4, IsElementNo, "expected a data element number in column 6",
               [&](const tBlock& b, const tHeader& head, int row) { ReadCodeList(file, b, head, row, out); });
}

}  // namespace velmora::dircompile::unece
