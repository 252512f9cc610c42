// Readers of the directory files of D.93A .. D.99A: TRED/TRCD/TRSD (D.94A, D.95B,
// D.96A, D.96B) or EDED/EDCD/EDSD, and the code lists UNCL or UNCL-1 + UNCL-2.
//
// The entries look like those of later releases, but the columns moved from release
// to release (the tag of an element at column 3 or 4, of a composite at column 3 or
// 7), so each entry's columns are taken from its first line. Segments give no
// repetition column. D.93A numbers no positions: a composite's components stand
// in the same column as the segment's own positions and are told apart by the
// spacing after the number (one blank for a position, more for a component).
// Code lists put numeric values right-aligned ending in column 9, other values
// at column 4, the name at column 11 and the description at column 14.

#include "unece_parse.h"

namespace velmora::dircompile::unece {

namespace {

// A word of a line and the column it starts in.
struct tWord {
  std::string_view Text;
  std::size_t Col = 0;
};

// The first word after the change indicators (short words of + * # | - X), or an
// empty word.
tWord FirstWord(std::string_view line, std::size_t* index = nullptr) {
  std::vector<std::string_view> words = Words(line);
  std::size_t w = 0;
  while (w + 1 < words.size() && words[w].size() <= 2 && IsIndicatorPrefix(words[w])) ++w;
  if (index) *index = w;
  if (w >= words.size()) return {};
  return {words[w], static_cast<std::size_t>(words[w].data() - line.data())};
}

// Column of the label ("Desc:") that opens the line, or npos.
std::size_t LabelCol(std::string_view line, std::string_view label) {
  tWord w = FirstWord(line);
  return w.Text.starts_with(label) ? w.Col : std::string_view::npos;
}

bool IsAnyLabel(std::string_view line) {
  tWord w = FirstWord(line);
  return w.Text.starts_with("Desc:") || w.Text.starts_with("Repr:") || w.Text.starts_with("Note:") ||
         w.Text.starts_with("Function:");
}

bool IsStatusWord(std::string_view s) {
  return s == "M" || s == "C";
}

// First line of an entry: tag and name; a long name goes on in the lines below that
// are indented past the tag. row is left on the header's last line.
struct tHead {
  std::string Tag, Name;
  std::size_t Col = 0;
};

bool ReadHead(const std::vector<std::string>& lines, int& row, int last, tHead& h) {
  std::string_view line = lines[static_cast<std::size_t>(row)];
  tWord w = FirstWord(line);
  if (w.Text.empty() || !IsIndicatorPrefix(line.substr(0, w.Col))) return false;
  h.Tag = std::string(w.Text);
  h.Col = w.Col;
  h.Name = Trim(line.substr(w.Col + w.Text.size()));
  auto goesOn = [&h](std::string_view next) {
    if (IsBlank(next) || IsAnyLabel(next) || IsPositionLine(next)) return false;
    tWord n = FirstWord(next);
    return n.Col > h.Col && !IsElementNo(n.Text) && !IsCompositeCode(n.Text);
  };
  while (NextLineIf(lines, row, last, goesOn)) {
    h.Name += ' ';
    h.Name += Trim(lines[static_cast<std::size_t>(row)]);
  }
  h.Name = DropUsage(h.Name);
  return true;
}

// A position of a composite or segment: "010   1001   Document/message name, coded   C  an..3",
// "010   C002  DOCUMENT/MESSAGE NAME   C" or, without position number,
// "  9419 SERVICE LAYER, CODED   C an..3". A long name goes on in the indented lines
// below, the last of them with status and representation. row is left on the last
// line read.
tPosition ReadPos(const tTextFile& file, int& row, int last, bool withPosition) {
  const std::string& line = file.Lines[static_cast<std::size_t>(row)];
  std::vector<std::string_view> words = Words(line);
  std::size_t w = withPosition ? 1 : 0;
  while (w + 1 < words.size() && words[w].size() <= 2 && IsIndicatorPrefix(words[w])) ++w;
  if (w >= words.size() || !(IsElementNo(words[w]) || IsCompositeCode(words[w]))) {
    Fail(file, row, "expected a data element or composite");
  }
  tPosition pos;
  pos.Ref = std::string(words[w]);
  bool composite = IsCompositeCode(words[w]);
  std::vector<std::string_view> tail(words.begin() + static_cast<std::ptrdiff_t>(w) + 1, words.end());
  do {
    std::size_t n = tail.size();
    if (n >= 2 && IsStatusWord(tail[n - 2]) && IsRepr(tail[n - 1])) {
      pos.Mandatory = tail[n - 2] == "M";
      return pos;
    }
    if (composite && n >= 1 && IsStatusWord(tail[n - 1])) {
      pos.Mandatory = tail[n - 1] == "M";
      return pos;
    }
  } while (NextIndentedLine(file.Lines, row, last, tail));
  Fail(file, row, "no status and representation for " + pos.Ref);
}

// The entries of a file; a file that starts with an entry (the second part of a
// split code list) has one before its first rule line.
std::vector<tBlock> Blocks(const std::vector<std::string>& lines) {
  std::vector<tBlock> blocks = SplitBlocks(lines);
  int end = 0;
  while (end < static_cast<int>(lines.size()) && !IsRuleLine(lines[static_cast<std::size_t>(end)])) ++end;
  int first = FirstTextRow(lines, 0, end - 1);
  if (first < end) {
    tWord w = FirstWord(lines[static_cast<std::size_t>(first)]);
    if (IsElementNo(w.Text) && w.Col <= 3) {
      int last = end - 1;
      while (last > first && IsBlank(lines[static_cast<std::size_t>(last)])) --last;
      blocks.insert(blocks.begin(), {first, last});
    }
  }
  return blocks;
}

// Calls readEntry(block, head, row) for each entry of the file, row standing on the
// head's last line. The head's tag must be one isTag accepts; else the file fails with
// expected.
template <class tReadEntry>
void ForEachEntry(const tTextFile& file, bool (*isTag)(std::string_view), const char* expected, tReadEntry readEntry) {
  for (const tBlock& b : Blocks(file.Lines)) {
    int row = FirstTextRow(file.Lines, b.First, b.Last);
    tHead head;
    if (!ReadHead(file.Lines, row, b.Last, head) || !isTag(head.Tag)) Fail(file, row, expected);
    readEntry(b, head, row);
  }
}

sElement ReadOlderElement(const tTextFile& file, const tBlock& b, const tHead& head, int headRow) {
  const auto& lines = file.Lines;
  sElement e;
  e.No = std::stoi(head.Tag);
  e.Name = head.Name;
  e.Ref = {file.FileIdx, b.First, b.Last};
  bool haveRepr = false;
  std::string* paragraph = nullptr;  // the last paragraph read
  std::size_t paragraphCol = 0;
  ForEachTextLine(lines, headRow + 1, b.Last, [&](const std::string& line, int& row) {
    if (std::size_t col = LabelCol(line, "Desc:"); col != std::string_view::npos) {
      e.Description = ReadParagraph(lines, row, b.Last, col, 5);
      paragraph = &e.Description;
      paragraphCol = col;
    } else if (col = LabelCol(line, "Note:"); col != std::string_view::npos) {
      e.Note = ReadParagraph(lines, row, b.Last, col, 5);
      paragraph = &e.Note;
      paragraphCol = col;
    } else if (col = LabelCol(line, "Repr:"); col != std::string_view::npos) {
      int reprRow = row;
      std::string repr = ReadParagraph(lines, row, b.Last, col, 5);
      if (!ParseRepr(repr, e.Type, e.Max)) Fail(file, reprRow, "cannot read representation '" + repr + "'");
      haveRepr = true;
      paragraph = nullptr;
    } else if (paragraph && FirstWord(line).Col > paragraphCol) {
      // A paragraph goes on after a blank line (8155 in D.93A).
      std::string more = ReadParagraph(lines, row, b.Last, paragraphCol, 0);
      *paragraph += "\r\n" + more;
    } else {
      Fail(file, row, "unexpected line in data element " + head.Tag);
    }
  });
  if (!haveRepr) Fail(file, b.Last, "data element " + head.Tag + " has no representation");
  return e;
}

sComposite ReadOlderComposite(const tTextFile& file, const tBlock& b, const tHead& head, int headRow,
                              bool withPositions) {
  sComposite c;
  c.Code = head.Tag;
  c.Name = head.Name;
  c.Ref = {file.FileIdx, b.First, b.Last};
  ForEachTextLine(file.Lines, headRow + 1, b.Last, [&](const std::string& line, int& row) {
    if (std::size_t col = LabelCol(line, "Desc:"); col != std::string_view::npos) {
      c.Description = ReadParagraph(file.Lines, row, b.Last, col, 5);
    } else if (col = LabelCol(line, "Note:"); col != std::string_view::npos) {
      ReadParagraph(file.Lines, row, b.Last, col, 5);
    } else if (withPositions ? IsPositionLine(line) : IsElementNo(FirstWord(line).Text)) {
      tPosition pos = ReadPos(file, row, b.Last, withPositions);
      if (!IsElementNo(pos.Ref)) Fail(file, row, "a composite holds data elements only");
      c.Components.push_back({std::stoi(pos.Ref), pos.Mandatory});
    } else if (line[0] != ' ') {
      Fail(file, row, "unexpected line in composite " + c.Code);
    }
    // Other indented lines belong to notes.
  });
  if (c.Components.empty()) Fail(file, b.Last, "composite " + c.Code + " has no components");
  return c;
}

// How a segment line of D.93A, which numbers no positions, counts.
enum class eUnnumberedLine { Position, Component, Other };

// "  C543 AGREEMENT TYPE ..." is a position, "  7431   Agreement type ..." a component
// of the composite above.
eUnnumberedLine UnnumberedLineKind(std::string_view line) {
  tWord w = FirstWord(line);
  if (!IsElementNo(w.Text) && !IsCompositeCode(w.Text)) return eUnnumberedLine::Other;
  std::size_t after = w.Col + w.Text.size();
  if (after + 1 < line.size() && line[after] == ' ' && line[after + 1] != ' ') return eUnnumberedLine::Position;
  return eUnnumberedLine::Component;
}

sSegment ReadOlderSegment(const tTextFile& file, const tBlock& b, const tHead& head, int headRow, bool withPositions) {
  sSegment s;
  s.Tag = head.Tag;
  s.Name = head.Name;
  s.Ref = {file.FileIdx, b.First, b.Last};
  ForEachTextLine(file.Lines, headRow + 1, b.Last, [&](const std::string& line, int& row) {
    if (std::size_t col = LabelCol(line, "Function:"); col != std::string_view::npos) {
      s.Function = ReadParagraph(file.Lines, row, b.Last, col, 9);
      return;
    } else if (col = LabelCol(line, "Note:"); col != std::string_view::npos) {
      ReadParagraph(file.Lines, row, b.Last, col, 5);
      return;
    }
    bool isPosition = withPositions && IsPositionLine(line);
    if (!withPositions) {
      eUnnumberedLine kind = UnnumberedLineKind(line);
      if (kind == eUnnumberedLine::Component) {
        ReadPos(file, row, b.Last, false);  // its name may go on below
        return;
      }
      isPosition = kind == eUnnumberedLine::Position;
    }
    if (isPosition) {
      s.Entries.push_back(SegmentEntryOf(ReadPos(file, row, b.Last, withPositions)));
    } else if (line[0] != ' ') {
      Fail(file, row, "unexpected line in segment " + s.Tag);
    }
    // Other indented lines are components of a composite position or notes.
  });
  return s;
}

// The codes of one block, added to out; a block may hold the lists of several elements.
void ReadOlderCodeBlock(const tTextFile& file, const tBlock& b, std::vector<sCode>& out) {
  constexpr std::size_t kNameCol = 10, kTextCol = 13;
  const auto& lines = file.Lines;
  int elementNo = -1;
  std::string elementTag;
  sCode* code = nullptr;
  bool inNote = false;
  ForEachTextLine(lines, b.First, b.Last, [&](const std::string& line, int& row) {
    tWord first = FirstWord(line);
    if (first.Col <= 2 && IsElementNo(first.Text) && IsIndicatorPrefix(std::string_view(line).substr(0, first.Col))) {
      // The element whose codes follow.
      tHead head;
      ReadHead(lines, row, b.Last, head);
      elementNo = std::stoi(head.Tag);
      elementTag = head.Tag;
      code = nullptr;
      return;
    }
    if (elementNo < 0) Fail(file, row, "expected a data element number");
    if (!code && IsAnyLabel(line) && first.Col <= 3) {
      ReadParagraph(lines, row, b.Last, first.Col, first.Text.find(':') + 1);
      return;
    }
    std::string_view view = line;
    std::size_t textCol = view.find_first_not_of(' ', 3);
    bool lead = IsIndicatorPrefix(view.substr(0, 3));
    if (lead && textCol < kNameCol) {
      // A code line: the value, then the name from column 11 on.
      code = &AddCodeLine(file, row, elementNo, view.substr(textCol), out);
      inNote = false;
      return;
    }
    if (!code || !lead || textCol == std::string_view::npos) {
      Fail(file, row, "unexpected line in code list " + elementTag);
    }
    code->Ref.EndRow = row;
    if (inNote) return;  // a code's note is not part of its description
    if (view.substr(textCol).starts_with("Note:")) {
      inNote = true;
    } else {
      // A long name goes on in the name column.
      ContinueCode(file, row, textCol < kTextCol, view.substr(textCol), *code);
    }
  });
}

}  // namespace

void ReadOlderElements(const tTextFile& file, std::vector<sElement>& out) {
  ForEachEntry(file, IsElementNo, "expected a data element number", [&](const tBlock& b, const tHead& head, int row) {
    out.push_back(ReadOlderElement(file, b, head, row));
  });
}

void ReadOlderComposites(const tTextFile& file, bool withPositions, std::vector<sComposite>& out) {
  ForEachEntry(file, IsCompositeCode, "expected a composite code", [&](const tBlock& b, const tHead& head, int row) {
    out.push_back(ReadOlderComposite(file, b, head, row, withPositions));
  });
}

void ReadOlderSegments(const tTextFile& file, bool withPositions, std::vector<sSegment>& out) {
  ForEachEntry(file, IsSegmentTag, "expected a segment tag", [&](const tBlock& b, const tHead& head, int row) {
    out.push_back(ReadOlderSegment(file, b, head, row, withPositions));
  });
}

void ReadOlderCodes(const tTextFile& file, std::vector<sCode>& out) {
  for (const tBlock& b : Blocks(file.Lines)) ReadOlderCodeBlock(file, b, out);
}

}  // namespace velmora::dircompile::unece
