/*
 * Turns the raw bytes of a directory file into decoded lines, cuts these into entries at the rule
 * lines, and supplies the column and word tests with which the readers pick an entry apart.
 * Nothing is kept between calls: a reader passes the lines and a zero-based row, and the functions
 * that take the row by reference leave it on the last line they used, so that the caller's loop
 * steps on from there. Input that breaks the layout ends in an exception through Fail.
 */
#include "unece_parse.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace velmora::dircompile::unece {

// Lines as SplitLines cuts them, but as views into the raw bytes. Line breaks are
// found with memchr: this runs over every byte of every message file.
std::vector<std::string_view> RawLines(std::string_view bytes) {
  // The views point into bytes, which must outlive them. CR, LF and CR LF each end one line, and a
  // break at the very end adds no empty line after it.
  std::vector<std::string_view> lines;
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  auto find = [&](const char* from, char c) {
    const void* hit = std::memchr(from, c, static_cast<std::size_t>(end - from));
    return hit ? static_cast<const char*>(hit) : end;
  };
  const char* cr = find(p, '\r');
  const char* lf = find(p, '\n');
  while (p < end) {
    const char* brk = std::min(cr, lf);
    if (brk == end) break;
    lines.emplace_back(p, static_cast<std::size_t>(brk - p));
    p = brk + 1;
    if (*brk == '\r' && p < end && *p == '\n') ++p;
    // A break found earlier stays valid until p has passed it. Searching again only then keeps the
    // work linear, even in a file that holds only one of the two characters.
    if (cr < p) cr = find(p, '\r');
    if (lf < p) lf = find(p, '\n');
  }
  if (p < end) {
    std::string_view tail(p, static_cast<std::size_t>(end - p));
    while (!tail.empty() && tail.back() == '\x1A') tail.remove_suffix(1);
    // A last line made up of 0x1A bytes alone is dropped rather than returned as an empty line.
    if (!tail.empty()) lines.push_back(tail);
  }
  return lines;
}

bool IsAscii(std::string_view s) {
  const char* p = s.data();
  std::size_t n = s.size();
  // Eight bytes at a time: the tests run unoptimised builds over some hundred MB.
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t w;
    // memcpy reads the word without asking for alignment. The mask tests the top bit of each byte,
    // so byte order does not matter.
    std::memcpy(&w, p, 8);
    if (w & 0x8080808080808080ULL) return false;
  }
  for (; n > 0; ++p, --n) {
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  }
  return true;
}

std::vector<std::string> DecodeLines(std::string_view bytes, eSourceEncoding enc) {
  std::vector<std::string_view> raw = RawLines(bytes);
  std::vector<std::string> lines(raw.size());
  // Most lines are ASCII and stay as they are. Whether the file is UTF-8 shows in
  // the other lines alone.
  std::vector<std::size_t> other;
  bool utf8 = true;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (IsAscii(raw[i])) {
      lines[i].assign(raw[i].data(), raw[i].size());
    } else {
      other.push_back(i);
      utf8 = utf8 && IsValidUtf8(raw[i]);
    }
  }
  // One line that is not valid UTF-8 switches all the non-ASCII lines to CP1252, including those
  // that would pass as UTF-8 by themselves. Decoding therefore waits until every line has been
  // looked at.
  if (enc == eSourceEncoding::Utf8OrCp1252 && !utf8) enc = eSourceEncoding::Cp1252;
  for (std::size_t i : other) lines[i] = Decode(raw[i], enc);
  return lines;
}

bool IsBlank(std::string_view line) {
  for (char c : line) {
    if (c != ' ' && c != '\t') return false;
  }
  return true;
}

void ExpandTabs(std::string& line) {
  if (line.find('\t') == std::string::npos) return;
  std::string out;
  for (char c : line) {
    if (c == '\t') {
      // Fills up to the next multiple of 8: a tab after 3 characters adds 5 blanks, one after 8
      // adds 8.
      out.append(8 - out.size() % 8, ' ');
    } else {
      out += c;
    }
  }
  line = std::move(out);
}

bool IsRuleLine(std::string_view line) {
  static constexpr std::string_view kArt = "\xE2\x94\x80";  // ─
  std::size_t count = 0, i = 0;
  while (i < line.size()) {
    if (line[i] == '-') {
      ++i;
    } else if (line.substr(i, kArt.size()) == kArt) {
      i += kArt.size();
    } else {
      break;
    }
    // Counts characters, not bytes: the line-art dash takes three bytes but adds one. Blanks may
    // follow the dashes but not precede them.
    ++count;
  }
  return count >= 40 && IsBlank(line.substr(i));
}

std::vector<tBlock> SplitBlocks(const std::vector<std::string>& lines) {
  std::vector<tBlock> blocks;
  int start = -1;  // first line after the last rule line, -1 before the first rule
  auto close = [&](int end) {
    if (start < 0) return;
    int last = end - 1;
    while (last >= start && IsBlank(lines[static_cast<std::size_t>(last)])) --last;
    // Only blank lines at the end are cut off, so First may itself be blank; ForEachEntry steps
    // over such lines with FirstTextRow. With rules on rows 0 and 4, text on 1 and 2 and a blank
    // row 3, the block is {1, 2}.
    if (last >= start) blocks.push_back({start, last});
  };
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    if (IsRuleLine(lines[static_cast<std::size_t>(i)])) {
      close(i);
      start = i + 1;
    }
  }
  // The last entry needs no rule line below it.
  close(static_cast<int>(lines.size()));
  return blocks;
}

std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    std::size_t b = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    // The words must remain views into s: FirstWord gets a word's column by subtracting the data
    // pointers.
    if (i > b) words.push_back(s.substr(b, i - b));
  }
  return words;
}

bool IsDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// An empty string passes, so a tag in column 0 counts as properly preceded.
bool IsIndicatorPrefix(std::string_view s) {
  for (char c : s) {
    switch (c) {
      case ' ':
      case '\t':
      case '+':
      case '*':
      case '#':
      case '|':
      case '-':
      case 'X':
        break;
      default:
        return false;
    }
  }
  return true;
}

std::string_view From(std::string_view line, std::size_t col) {
  // The test is needed because substr throws when col lies beyond the end of the line.
  return col < line.size() ? line.substr(col) : std::string_view();
}

bool HasLabel(std::string_view line, std::size_t labelCol, std::string_view label) {
  return line.size() >= labelCol + label.size() && IsIndicatorPrefix(line.substr(0, labelCol)) &&
         line.substr(labelCol, label.size()) == label;
}

std::string ReadParagraph(const std::vector<std::string>& lines, int& row, int lastRow, std::size_t labelCol,
                          std::size_t labelLen) {
  // With labelLen 0 the text is taken from labelCol itself; ReadOlderElement uses this to take up
  // a paragraph again after a blank line.
  std::string text = Trim(From(lines[static_cast<std::size_t>(row)], labelCol + labelLen));
  // Continuation lines are indented past the label; a change indicator may stand in front.
  auto goesOn = [labelCol](std::string_view next) {
    // The label's own column must be blank, so the next label in that column ends the paragraph,
    // as does text further left. With labelCol 5, text starting at column 6 goes on and text at
    // column 5 does not. The size test also keeps the index and the later substr in range.
    return !IsBlank(next) && next.size() > labelCol + 1 && next[labelCol] == ' ' &&
           IsIndicatorPrefix(next.substr(0, labelCol + 1));
  };
  while (NextLineIf(lines, row, lastRow, goesOn)) {
    // When the label stands alone on its line, the text starts below it without a leading line
    // break.
    if (!text.empty()) text += "\r\n";
    text += Trim(std::string_view(lines[static_cast<std::size_t>(row)]).substr(labelCol + 1));
  }
  return text;
}

void Fail(const tTextFile& file, int row, const std::string& what) {
  // Rows count from 0 here, while the error gives them from 1.
  throw tSourceError(file.Name, row + 1, what);
}

int FirstTextRow(const std::vector<std::string>& lines, int row, int last) {
  while (row <= last && IsBlank(lines[static_cast<std::size_t>(row)])) ++row;
  return row;
}

bool NextIndentedLine(const std::vector<std::string>& lines, int& row, int last, std::vector<std::string_view>& words) {
  // IsBlank is true for an empty line, so next[0] is read only when there is a character.
  auto indented = [](std::string_view next) { return !IsBlank(next) && next[0] == ' '; };
  if (!NextLineIf(lines, row, last, indented)) return false;
  // Replaces the words of the line before, so ReadPos looks for status and representation on one
  // line at a time. On failure words stays as it was.
  words = Words(lines[static_cast<std::size_t>(row)]);
  return true;
}

bool IsPositionLine(std::string_view line) {
  return line.size() > 3 && IsDigits(line.substr(0, 3)) && line[3] == ' ';
}

sSegmentEntry SegmentEntryOf(const tPosition& pos) {
  sSegmentEntry entry;
  entry.Mandatory = pos.Mandatory;
  if (IsElementNo(pos.Ref)) {
    // The number loses leading zeros. Any Ref that is not an element number is stored as a
    // composite code, without a further check here.
    entry.ElementNo = std::stoi(pos.Ref);
  } else {
    entry.CompositeCode = pos.Ref;
  }
  return entry;
}

sCode& AddCodeLine(const tTextFile& file, int row, int elementNo, std::string_view rest, std::vector<sCode>& out) {
  std::size_t end = rest.find(' ');
  sCode c;
  c.ElementNo = elementNo;
  // rest must start at the value, since a leading blank would give an empty one. Without any
  // blank, end is npos and the whole of rest is the value, with the name left empty.
  c.Value = std::string(rest.substr(0, end));
  if (end != std::string_view::npos) c.Name = Trim(rest.substr(end));
  c.Ref = {file.FileIdx, row, row};
  out.push_back(std::move(c));
  // The reference holds only until out grows again; ReadOlderCodeBlock replaces its pointer with
  // each code it adds.
  return out.back();
}

// Leaves code.Ref alone; ReadOlderCodeBlock moves EndRow on before it calls this.
void ContinueCode(const tTextFile& file, int row, bool inName, std::string_view text, sCode& code) {
  if (inName) {
    if (!code.Description.empty()) Fail(file, row, "code name continued after its description");
    code.Name += ' ';
    code.Name += Trim(text);
  } else {
    if (!code.Description.empty()) code.Description += "\r\n";
    code.Description += Trim(text);
  }
}

}  // namespace velmora::dircompile::unece
