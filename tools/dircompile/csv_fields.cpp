/*
 * Loads source files and turns separated-values lines into checked fields for the table readers. A
 * file's bytes come through a tSourceFiles function; LoadTextFile decodes them and cuts them into
 * lines, and Rows cuts the non-blank lines into trimmed fields. The small readers then turn one
 * field into a number, status, code or representation. Some answer a bad value with -1 or false
 * and leave the error text to the caller, while ParseStatus and CheckRepeatedFields throw through
 * Fail.
 */
#include "csv_fields.h"

#include <fstream>
#include <iterator>

namespace velmora::dircompile {

tSourceFiles FolderFiles(std::filesystem::path dir) {
  return [dir = std::move(dir)](const std::string& relative, const std::string& name) {
    std::ifstream in(dir / relative, std::ios::binary);
    if (!in) throw tSourceError(name, 0, "cannot open the file");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw tSourceError(name, 0, "cannot read the file");
    return bytes;
  };
}

sTextFile LoadTextFile(const tSourceFiles& files, const std::string& relative, std::string name, eSourceEncoding enc,
                       sRelease& release) {
  sTextFile f;
  f.Name = std::move(name);
  std::string bytes = files(relative, f.Name);
  f.Text = Decode(bytes, enc);
  f.Lines = SplitLines(f.Text);
  // The index is taken before push_back, so it is the position this file's entry is about to get.
  f.FileIdx = static_cast<int>(release.Files.size());
  release.Files.push_back({f.Name, std::move(bytes)});
  return f;
}

void Fail(const sTextFile& f, int row, const std::string& what) {
  throw tSourceError(f.Name, row + 1, what);
}

std::vector<std::string> SplitFields(std::string_view line, char sep, const std::string& fileName, int lineNo) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      if (c != '"') {
        fields.back() += c;
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == sep) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  if (quoted) throw tSourceError(fileName, lineNo, "unterminated quoted field");
  return fields;
}

std::vector<sRow> Rows(const sTextFile& f, char sep) {
  std::vector<sRow> rows;
  for (std::size_t i = 0; i < f.Lines.size(); ++i) {
    std::string line = Trim(f.Lines[i]);
    if (line.empty()) continue;
    sRow row;
    row.Line = static_cast<int>(i);
    row.Fields = SplitFields(line, sep, f.Name, row.Line + 1);
    // Only one empty field is dropped: "a;b;" keeps two fields, "a;b;;" keeps three with the last
    // one empty.
    if (row.Fields.size() > 1 && row.Fields.back().empty()) row.Fields.pop_back();
    for (auto& field : row.Fields) field = Trim(field);
    rows.push_back(std::move(row));
  }
  return rows;
}

void CheckRepeatedFields(const sTextFile& f, const sRow& row, std::size_t lead, std::size_t group) {
  // With lead 2 and group 4, rows of 6 or 10 fields pass and rows of 2 or 8 fail. The first test
  // also keeps the unsigned subtraction from wrapping.
  if (row.Fields.size() <= lead || (row.Fields.size() - lead) % group != 0)
    Fail(f, row.Line,
         "expected " + std::to_string(lead) + " fields and groups of " + std::to_string(group) + ", found " +
             std::to_string(row.Fields.size()) + " fields");
}

bool ParseStatus(const sTextFile& f, int row, std::string_view s) {
  if (s == "M") return true;
  if (s == "C") return false;
  Fail(f, row, "status \"" + std::string(s) + "\" is neither M nor C");
}

int ParseCount(std::string_view s) {
  // At most nine digits, so v cannot overflow a 32-bit int. Leading zeros are accepted: "010"
  // gives 10.
  if (s.empty() || s.size() > 9) return -1;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

int ParseElementNo(std::string_view s) {
  return s.size() == 4 ? ParseCount(s) : -1;
}

bool IsCompositeCode(std::string_view s) {
  return s.size() == 4 && s[0] >= 'A' && s[0] <= 'Z' && ParseCount(s.substr(1)) >= 0;
}

bool ParseRepresentation(std::string_view s, eElementType& type, int& max) {
  std::size_t letters = 0;
  while (letters < s.size() && s[letters] >= 'a' && s[letters] <= 'z') ++letters;
  std::string_view cls = s.substr(0, letters);
  if (cls == "an")
    type = eElementType::AN;
  else if (cls == "a")
    type = eElementType::A;
  else if (cls == "n")
    type = eElementType::N;
  else
    return false;
  std::string_view length = s.substr(letters);
  // The dots are dropped without a trace: "an..35" and "an35" both give AN and 35.
  if (length.starts_with("..")) length.remove_prefix(2);
  max = ParseCount(length);
  return max > 0;
}

std::vector<std::string> SplitKey(const std::string& k) {
  std::vector<std::string> key;
  std::size_t start = 0;
  // The text after the last colon is kept even when empty, so "INVOIC:1:911:UN::" gives six parts,
  // the last two empty.
  for (std::size_t colon = k.find(':');; colon = k.find(':', start)) {
    key.push_back(k.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return key;
}

}  // namespace velmora::dircompile
