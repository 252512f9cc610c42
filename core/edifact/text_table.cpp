#include "edifact/text_table.h"

#include "edifact/tagged_stream.h"

#include <algorithm>
#include <stdexcept>

namespace velmora::edifact {

tTextTable& TextTable() {
  static tTextTable table;
  return table;
}

tTextTable::tTextTable() = default;

int tTextTable::GetOrCreate(const std::string& text) {
  if (!fIndexed) RestoreIdx();
  auto it = fSortList.find(text);
  if (it != fSortList.end()) {
    ++fFound;
    return it->second;
  }
  int idx = static_cast<int>(Strings.size());
  Strings.push_back(text);
  fSortList.emplace(text, idx);
  ++fNew;
  return idx;
}

const std::string& tTextTable::GetAndCheck(int idx) const {
  static const std::string empty;
  if (idx < 0 || idx >= static_cast<int>(Strings.size())) return empty;
  return Strings[static_cast<std::size_t>(idx)];
}

std::string tTextTable::Info() const { return "Found " + std::to_string(fFound) + " New " + std::to_string(fNew); }

void tTextTable::RestoreIdx() {
  fSortList.clear();
  for (std::size_t i = 0; i < Strings.size(); ++i) fSortList.insert_or_assign(Strings[i], static_cast<int>(i));
  fIndexed = true;
}

void tTextTable::Clear() {
  Strings.clear();
  fSortList.clear();
  fIndexed = true;
}

std::string tTextTable::Join(const std::vector<std::string>& texts) {
  std::string out;
  std::size_t total = 0;
  for (const auto& t : texts) total += t.size() + 1;
  out.reserve(total);
  bool first = true;
  for (const auto& t : texts) {
    if (!first) out += kDelimiter;
    first = false;
    if (t.find_first_of(std::string_view("\"\x16\0", 3)) == std::string::npos) {
      out += t;
      continue;
    }
    out += '"';
    for (char c : t) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

std::vector<std::string> tTextTable::Split(const std::string& s) {
  std::vector<std::string> texts;
  std::size_t i = 0, n = s.size();
  if (n == 0) return texts;
  texts.reserve(static_cast<std::size_t>(std::count(s.begin(), s.end(), kDelimiter)) + 1);
  for (;;) {
    std::string field;
    if (i < n && s[i] == '"') {
      ++i;
      while (i < n) {
        if (s[i] == '"') {
          if (i + 1 < n && s[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += s[i++];
      }
      // Anything between the closing quote and the next delimiter belongs to the text.
      std::size_t d = s.find(kDelimiter, i);
      std::size_t e = d == std::string::npos ? n : d;
      field.append(s, i, e - i);
      i = e;
    } else {
      std::size_t d = s.find(kDelimiter, i);
      std::size_t e = d == std::string::npos ? n : d;
      field.assign(s, i, e - i);
      i = e;
    }
    texts.push_back(std::move(field));
    if (i >= n) break;
    ++i;  // the delimiter
    if (i == n) {
      texts.emplace_back();  // a trailing delimiter adds one empty text
      break;
    }
  }
  return texts;
}

void tTextTable::Load(tTaggedReader& r) {
  if (r.ReadInteger() != 1) throw std::runtime_error("Version 1 erwartet");
  std::string joined = r.ReadString();
  Strings = Split(joined);
  fSortList.clear();
  fIndexed = false;
}

void tTextTable::Save(tTaggedWriter& w) const {
  w.WriteInteger(1);
  w.WriteUtf8String(Join(Strings));
}

}  // namespace velmora::edifact
