// Reader of one message file from the EDMD archive: the header block (message type,
// version, release, title) and the segment table. A message file is large and mostly
// prose, so only the lines needed are decoded.

#include "unece_parse.h"

#include <algorithm>

namespace velmora::dircompile::unece {

namespace {

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = s[i], b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

bool ContainsNoCase(std::string_view s, std::string_view part) {
  for (std::size_t i = 0; i + part.size() <= s.size(); ++i) {
    if (StartsWithNoCase(s.substr(i), part)) return true;
  }
  return false;
}

// "Message Type : ORDERS" -> "ORDERS" when the line's label is label.
bool HeaderValue(std::string_view line, std::string_view label, std::string& value) {
  std::string t = Trim(line);
  if (!t.starts_with(label)) return false;
  std::size_t colon = t.find(':', label.size());
  if (colon == std::string::npos || !IsBlank(std::string_view(t).substr(label.size(), colon - label.size()))) {
    return false;
  }
  value = Trim(std::string_view(t).substr(colon + 1));
  return true;
}

// How a segment table is written: frames in ASCII ("-", "|", "+") or in CP437 line
// art (up to D.01B), and whether the text is UTF-8. Rows are read from the raw bytes;
// only names are decoded.
struct tTableStyle {
  bool LineArt = false;
  bool Utf8 = false;
  eSourceEncoding Enc = eSourceEncoding::Cp1252;
};

// CP437 line-art bytes.
constexpr unsigned char kHorz = 0xC4, kVert = 0xB3;
bool IsOpenCorner(unsigned char b) {
  return b == 0xBF || b == 0xDA;
}  // ┐ ┌
bool IsCloseCorner(unsigned char b) {
  return b == 0xD9 || b == 0xC1 || b == 0xC0;
}  // ┘ ┴ └

// Frame at the right of a table row. The corners stand in the column of the group
// they open or close.
struct tFrame {
  std::vector<int> Corners;  // columns (in characters), left to right
  bool LineArtOpen = false;  // a line-art corner of the opening kind (┐)
};

int Column(std::string_view text, std::size_t byteOffset, const tTableStyle& style) {
  if (!style.Utf8) return static_cast<int>(byteOffset);
  int col = 0;
  for (std::size_t i = 0; i < byteOffset; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++col;
  }
  return col;
}

// Cuts the frame off the end of s (a raw row) and finds its corners.
tFrame CutFrame(std::string_view& s, const tTableStyle& style) {
  const std::string_view full = s;
  tFrame f;
  std::vector<std::size_t> offsets;
  while (!s.empty()) {
    auto b = static_cast<unsigned char>(s.back());
    if (b == ' ' || b == '-' || b == '|' || (style.LineArt && (b == kHorz || b == kVert))) {
      // line
    } else if (b == '+' || (style.LineArt && IsCloseCorner(b))) {
      offsets.push_back(s.size() - 1);
    } else if (style.LineArt && IsOpenCorner(b)) {
      offsets.push_back(s.size() - 1);
      f.LineArtOpen = true;
    } else {
      break;
    }
    s.remove_suffix(1);
  }
  for (auto it = offsets.rbegin(); it != offsets.rend(); ++it) f.Corners.push_back(Column(full, *it, style));
  return f;
}

// Status column; one table has it in lower case.
bool IsStatus(std::string_view s) {
  return s == "M" || s == "C" || s == "m" || s == "c";
}
bool IsMandatory(std::string_view s) {
  return s == "M" || s == "m";
}

bool IsDashes(std::string_view w, const tTableStyle& style) {
  for (char c : w) {
    if (c != '-' && !(style.LineArt && static_cast<unsigned char>(c) == kHorz)) return false;
  }
  return !w.empty();
}

class tTableReader {
 public:
  tTableReader(const std::string& fileName, sMessage& msg, const tTableStyle& style, bool older)
      : FileName(fileName), Msg(msg), Style(style), Older(older) {}

  [[noreturn]] void Fail(int row, const std::string& what) const { throw tSourceError(FileName, row + 1, what); }

  // A row starting with the position number (withPosition) or with the tag; wrapped
  // names continue on pending.
  void Row(int row, std::string_view text, bool withPosition = true) {
    std::string_view rest = text;
    tFrame frame = CutFrame(rest, Style);
    std::vector<std::string_view> words = Words(rest);
    if (withPosition && !words.empty() && IsDigits(words[0]) && words[0].size() <= 9) {
      // A table that goes back to an earlier position repeats a part of itself (DOCINF
      // in D.94B holds parts twice, the last copy whole): the later rows count.
      int pos = std::stoi(std::string(words[0]));
      if (!Positions.empty() && pos <= Positions.back() && Open.empty() && !HasPending) {
        std::size_t keep = 0;
        while (keep < Positions.size() && Positions[keep] < pos) ++keep;
        Msg.Entries.resize(keep);
        Positions.resize(keep);
      }
      RowPosition = pos;
    }
    std::size_t w = withPosition ? 1 : 0;
    while (w < words.size() && IsIndicatorPrefix(words[w]) && words[w].size() < 3) ++w;
    // Some tables of D.94A mark the service segments UNH and UNT with an "S".
    if (Older && w + 1 < words.size() && words[w] == "S" && words[w + 1].size() == 3) ++w;
    // A group line has its frame line between the position and "Segment group n".
    if (w < words.size() && IsDashes(words[w], Style)) {
      GroupRow(row, words, frame);
      return;
    }
    if (w >= words.size() || words[w].size() != 3) Fail(row, "expected a segment tag after the position");
    sMessageEntry e;
    e.Tag = std::string(words[w]);
    for (char c : e.Tag) {
      if (c < 'A' || c > 'Z') Fail(row, "expected a segment tag after the position");
    }
    std::vector<std::string_view> name(words.begin() + static_cast<std::ptrdiff_t>(w) + 1, words.end());
    Pending = std::move(e);
    PendingRow = row;
    PendingName.clear();
    HasPending = true;
    Continue(row, name, frame);
  }

  // The words of a segment row, or of the line continuing its name.
  void Continue(int row, std::vector<std::string_view> words, const tFrame& frame) {
    std::size_t n = words.size();
    bool done = n >= 2 && IsDigits(words[n - 1]) && IsStatus(words[n - 2]);
    // A name too long for its column runs into the status: "...summary statiC   10"
    // (QALITY in D.93A).
    std::string_view glued;
    if (Older && !done && n >= 3 && IsDigits(words[n - 1]) && words[n - 2].size() > 1 &&
        IsStatus(words[n - 2].substr(words[n - 2].size() - 1))) {
      char before = words[n - 2][words[n - 2].size() - 2];
      if (before >= 'a' && before <= 'z') {
        glued = words[n - 2].substr(words[n - 2].size() - 1);
        words.insert(words.begin() + static_cast<std::ptrdiff_t>(n) - 1, glued);
        words[n - 2].remove_suffix(1);
        n = words.size();
        done = true;
      }
    }
    std::size_t nameEnd = done ? n - 2 : n;
    for (std::size_t k = 0; k < nameEnd; ++k) {
      if (!PendingName.empty()) PendingName += ' ';
      PendingName += words[k];
    }
    if (frame.LineArtOpen) Fail(row, "a segment line cannot open a group");
    if (!done) {
      if (!frame.Corners.empty()) Fail(row, "segment line without status and repetition");
      return;
    }
    Pending.Description = Decode(PendingName, Style.Enc);
    Pending.Mandatory = IsMandatory(words[n - 2]);
    Pending.Max = ParseCount(row, words[n - 1]);
    Add(std::move(Pending));
    HasPending = false;
    // Each corner closes the group opened in its column, innermost (leftmost) first.
    // A corner in a column where no group is open is a slip of the frame (BOPBNK in
    // D.99B) and closes nothing.
    for (int col : frame.Corners) {
      bool known = false;
      for (const tOpenGroup& g : Open) known = known || g.Column == col;
      if (!known) continue;
      if (Open.back().Column != col) Fail(row, "closes a segment group while an inner group is open");
      Open.pop_back();
    }
  }

  void GroupRow(int row, const std::vector<std::string_view>& words, const tFrame& frame) {
    std::size_t n = words.size();
    if (n < 4 || !IsDigits(words[n - 1]) || !IsStatus(words[n - 2])) {
      Fail(row, "segment group line without status and repetition");
    }
    sMessageEntry e;
    std::size_t k = 1;
    while (k < n && words[k] != "Segment") ++k;
    if (k + 2 >= n) Fail(row, "segment group line without group number");
    // The number may run into the frame line: "Segment group 100------".
    std::string_view number = words[k + 2];
    std::size_t digits = 0;
    while (digits < number.size() && number[digits] >= '0' && number[digits] <= '9') ++digits;
    if (digits == 0 || (digits < number.size() && !IsDashes(number.substr(digits), Style))) {
      Fail(row, "segment group line without group number");
    }
    e.Group = ParseCount(row, number.substr(0, digits));
    e.Description =
        std::string(words[k]) + " " + std::string(words[k + 1]) + " " + std::string(number.substr(0, digits));
    for (std::size_t j = k + 3; j < n - 2; ++j) {
      if (!IsDashes(words[j], Style)) Fail(row, "unexpected text in segment group line");
    }
    e.Mandatory = IsMandatory(words[n - 2]);
    e.Max = ParseCount(row, words[n - 1]);
    // On a group line the single corner opens the group, in either frame style.
    if (frame.Corners.size() != 1) Fail(row, "segment group line without its opening corner");
    int idx = Add(std::move(e));
    Open.push_back({idx, frame.Corners.front()});
  }

  // "Pos", "TAG" and the like over the columns of an older table.
  static bool IsOlderColumnHead(std::string_view r) {
    std::vector<std::string_view> lead = Words(r.substr(0, std::min<std::size_t>(r.size(), 12)));
    return !lead.empty() && (StartsWithNoCase(lead[0], "pos") || StartsWithNoCase(lead[0], "tag"));
  }

  // A four-digit position, or a change indicator before the tag.
  static bool IsOlderRowStart(std::string_view r) {
    bool position = r.size() > 5 && IsDigits(r.substr(0, 4)) && (r[4] == ' ' || IsDigits(r.substr(4, 1)));
    bool indicator = r.size() > 2 && r[1] == ' ' && IsIndicatorPrefix(r.substr(0, 1));  // "+ GIR ..."
    return position || indicator;
  }

  // A row of a table without position numbers (D.93A): it starts with the tag, or with
  // the frame line of a group. False when r is no such row.
  bool ReadUnnumberedRow(int row, std::string_view r) {
    std::string_view body = r;
    CutFrame(body, Style);
    std::vector<std::string_view> words = Words(body);
    if (!words.empty() && words[0].size() == 1 && IsIndicatorPrefix(words[0])) words.erase(words.begin());
    if (words.size() < 3 || !(IsSegmentTag(words[0]) || (IsDashes(words[0], Style) && words[1] == "Segment"))) {
      return false;
    }
    Row(row, r, false);
    return true;
  }

  // A numbered row, the continuation of a row's name, a frame line, column heads or a
  // section heading.
  void ReadLine(int row, std::string_view r) {
    if (r[0] >= '0' && r[0] <= '9') {
      if (HasPending) Fail(PendingRow, "segment line without status and repetition");
      Row(row, r);
      return;
    }
    std::string_view body = r;
    tFrame frame = CutFrame(body, Style);
    std::vector<std::string_view> words = Words(body);
    if (words.empty()) {
      if (!frame.Corners.empty()) Fail(row, "frame corner without a table row");
      return;  // only frame lines
    }
    if (HasPending) {
      Continue(row, words, frame);
      return;
    }
    if ((words[0] == "Pos" || (Older && (StartsWithNoCase(words[0], "pos") || words[0] == "TAG"))) &&
        frame.Corners.empty()) {
      return;  // column heads
    }
    if (words.size() == 2 && ContainsNoCase(words[1], "section")) {
      if (StartsWithNoCase(words[0], "header")) {
        Section = eSection::Header;
      } else if (StartsWithNoCase(words[0], "detail")) {
        Section = eSection::Detail;
      } else if (StartsWithNoCase(words[0], "summary")) {
        Section = eSection::Summary;
      } else {
        Fail(row, "unknown section '" + Decode(body, Style.Enc) + "'");
      }
      return;
    }
    Fail(row, "unexpected line in the segment table");
  }

  int ParseCount(int row, std::string_view digits) const {
    if (digits.size() > 9) Fail(row, "number too large");
    return std::stoi(std::string(digits));
  }

  int Add(sMessageEntry e) {
    e.Section = Section;
    e.Parent = Open.empty() ? -1 : Open.back().Index;
    Msg.Entries.push_back(std::move(e));
    if (RowPosition >= 0) Positions.push_back(RowPosition);
    return static_cast<int>(Msg.Entries.size()) - 1;
  }

  // Reads the rows after the heading at tableRow; returns the row at which the table
  // ends, raw.size() when it runs to the end of the file.
  int ReadRows(const std::vector<std::string_view>& raw, int tableRow, bool withPositions) {
    int count = static_cast<int>(raw.size());
    for (int i = tableRow + 1; i < count; ++i) {
      std::string_view r = raw[static_cast<std::size_t>(i)];
      if (IsBlank(r)) continue;
      if (Older) {
        // The table ends at the next heading ("4.3 Data Segment Index", "Informative
        // annex: extended segment table"), which starts at the line start as column
        // heads and rows do.
        bool head = IsOlderColumnHead(r);
        if (r[0] != ' ' && r[0] != '\t' && !head && !IsOlderRowStart(r)) return i;
        if (!withPositions && !head && !HasPending && ReadUnnumberedRow(i, r)) continue;
      }
      ReadLine(i, r);
    }
    return count;
  }

  void Finish(int lastRow) {
    if (HasPending) Fail(PendingRow, "segment line without status and repetition");
    if (!Open.empty()) {
      Fail(lastRow, "segment group " + std::to_string(Msg.Entries[static_cast<std::size_t>(Open.back().Index)].Group) +
                        " is not closed");
    }
    if (Msg.Entries.empty()) Fail(lastRow, "empty segment table");
  }

  const std::string& FileName;
  sMessage& Msg;
  tTableStyle Style;
  bool Older = false;
  eSection Section = eSection::Undef;
  struct tOpenGroup {
    int Index;   // of the group line in Msg.Entries
    int Column;  // of its opening corner
  };
  std::vector<tOpenGroup> Open;
  sMessageEntry Pending;
  std::string PendingName;
  int PendingRow = 0;
  bool HasPending = false;
  std::vector<int> Positions;  // of the entries read, where the table numbers its rows
  int RowPosition = -1;        // of the row being read
};

// The last non-blank row from last down to (not below) first.
int LastTextRow(const std::vector<std::string_view>& raw, int first, int last) {
  while (last > first && IsBlank(raw[static_cast<std::size_t>(last)])) --last;
  return last;
}

// "Message Type : ORDERS", "Version : D", "Release : 01B"; returns the row of the type.
int ReadHeaderBlock(const std::vector<std::string_view>& raw, eSourceEncoding enc, const std::string& fileName,
                    sMessage& msg) {
  int count = static_cast<int>(raw.size());
  int typeRow = -1;
  for (int i = 0; i < count && i < 200; ++i) {
    std::string value;
    std::string text = Decode(raw[static_cast<std::size_t>(i)], enc);
    if (HeaderValue(text, "Message Type", value)) {
      msg.Name = value;
      typeRow = i;
    } else if (typeRow >= 0 && HeaderValue(text, "Version", value)) {
      msg.Version = value;
    } else if (typeRow >= 0 && HeaderValue(text, "Release", value)) {
      msg.Rel = value;
      break;
    }
  }
  if (typeRow < 0) throw tSourceError(fileName, 1, "no \"Message Type :\" line");
  if (msg.Name.empty() || msg.Version.empty() || msg.Rel.empty()) {
    throw tSourceError(fileName, typeRow + 1, "incomplete message header");
  }
  return typeRow;
}

// The title: the lines under "UNITED NATIONS STANDARD MESSAGE" above the header block.
void ReadTitle(const std::vector<std::string_view>& raw, eSourceEncoding enc, int typeRow, bool older,
               const std::string& fileName, sMessage& msg) {
  for (int i = 0; i < typeRow; ++i) {
    // Messages on trial stand under "DRAFT RECOMMENDATION".
    if (!ContainsNoCase(raw[static_cast<std::size_t>(i)], "STANDARD MESSAGE") &&
        !(older && ContainsNoCase(raw[static_cast<std::size_t>(i)], "DRAFT RECOMMENDATION"))) {
      continue;
    }
    int t = i + 1;
    while (t < typeRow && IsBlank(raw[static_cast<std::size_t>(t)])) ++t;
    for (; t < typeRow && !IsBlank(raw[static_cast<std::size_t>(t)]); ++t) {
      if (!msg.Description.empty()) msg.Description += ' ';
      msg.Description += Trim(Decode(raw[static_cast<std::size_t>(t)], enc));
    }
    break;
  }
  if (msg.Description.empty()) throw tSourceError(fileName, typeRow + 1, "no message title above the header");
}

// Where the segment table's heading stands, and whether its rows are numbered.
struct tTablePlace {
  int Row = -1;  // -1: no table
  bool WithPositions = true;
};

// The heading stands at the line start ("4.3.1  Segment table") below the header block;
// the table of contents has it indented.
tTablePlace FindSegmentTable(std::string_view bytes, const std::vector<std::string_view>& raw, int typeRow,
                             bool older) {
  auto rowOf = [&](std::size_t offset) {
    auto it = std::upper_bound(raw.begin(), raw.end(), offset, [&](std::size_t off, std::string_view l) {
      return off < static_cast<std::size_t>(l.data() - bytes.data());
    });
    return static_cast<int>(it - raw.begin()) - 1;
  };
  std::size_t from = static_cast<std::size_t>(raw[static_cast<std::size_t>(typeRow)].data() - bytes.data());
  tTablePlace place;
  // D.93A writes "4.2.2 Segment Table" over a table without position numbers.
  for (std::string_view heading : {std::string_view("egment table"), std::string_view("egment Table")}) {
    for (std::size_t at = bytes.find(heading, from); place.Row < 0 && at != std::string_view::npos;
         at = bytes.find(heading, at + 1)) {
      int i = rowOf(at);
      std::string_view r = raw[static_cast<std::size_t>(i)];
      if (i >= 0 && !r.empty() && r[0] >= '0' && r[0] <= '9') {
        place.Row = i;
        place.WithPositions = heading[7] == 't';
      }
    }
    if (place.Row >= 0 || !older) break;
  }
  return place;
}

// A file of the UTF-8-or-CP1252 era is read as CP1252 unless its table is valid UTF-8.
tTableStyle TableStyle(std::string_view bytes, std::string_view headingRow, eSourceEncoding enc) {
  tTableStyle style;
  style.Enc = enc;
  style.LineArt = enc == eSourceEncoding::Mixed || enc == eSourceEncoding::Cp437;
  if (enc == eSourceEncoding::Utf8OrCp1252) {
    std::size_t tableStart = static_cast<std::size_t>(headingRow.data() - bytes.data());
    style.Utf8 = IsValidUtf8(bytes.substr(tableStart));
    if (!style.Utf8) style.Enc = eSourceEncoding::Cp1252;
  }
  return style;
}

}  // namespace

bool IsMessageFile(std::string_view bytes) {
  // The header block stands within the first lines.
  std::string_view head = bytes.substr(0, std::min<std::size_t>(bytes.size(), 8192));
  std::size_t at = head.find("Message Type");
  return at != std::string_view::npos && head.find(':', at) != std::string_view::npos;
}

sMessage ReadMessage(std::string_view bytes, eSourceEncoding enc, const std::string& fileName, int fileIdx,
                     bool older) {
  std::vector<std::string_view> raw = RawLines(bytes);
  int count = static_cast<int>(raw.size());
  sMessage msg;
  int last = LastTextRow(raw, 0, count - 1);
  msg.Ref = {fileIdx, 0, last};
  int typeRow = ReadHeaderBlock(raw, enc, fileName, msg);
  ReadTitle(raw, enc, typeRow, older, fileName, msg);
  tTablePlace place = FindSegmentTable(bytes, raw, typeRow, older);
  if (place.Row < 0) throw tSourceError(fileName, typeRow + 1, "no segment table");
  tTableStyle style = TableStyle(bytes, raw[static_cast<std::size_t>(place.Row)], enc);

  tTableReader table(fileName, msg, style, older);
  int tableEnd = table.ReadRows(raw, place.Row, place.WithPositions);
  if (tableEnd < count) last = LastTextRow(raw, place.Row, tableEnd - 1);
  table.Finish(last);
  return msg;
}

}  // namespace velmora::dircompile::unece
