#include "interchange_file.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "edifact/text_codec.h"
#include "message/ebcdic_converter.h"

namespace velmora::cli {

using namespace velmora::message;

namespace {

// The text the tokenizer read: bytes that were not UTF-8 are Windows-1252 characters (after
// the EBCDIC conversion), so rows are found in it as they stand.
std::string DecodedText(const std::string& bytes, const tVDAParser& ic) {
  if (ic.IsEBCDIC) return edifact::DecodeCp1252(tEBCDICConverter::ToASCII(bytes));
  if (ic.Encoding_Load == ediEnc_ASCII) return edifact::DecodeCp1252(bytes);
  return bytes;
}

// The 1-based line of the file where each row's text starts. A text wrapped over lines (its
// line breaks are not part of it) is found by its start; a row not found at all keeps the
// line of the row before.
std::vector<int> RowLines(const std::string& text, const tInterchange& ic) {
  std::vector<int> lines;
  std::size_t pos = 0;
  int line = 1;
  for (const tTextRow* row : ic.Rows) {
    const std::string& t = row->Text;
    std::size_t at = std::string::npos, matched = 0;
    if (!t.empty()) {
      at = text.find(t, pos);
      matched = t.size();
      for (std::size_t k : {std::size_t{64}, std::size_t{32}, std::size_t{16}, std::size_t{8}, std::size_t{3}}) {
        if (at != std::string::npos || k >= t.size()) continue;
        at = text.find(std::string_view(t).substr(0, k), pos);
        matched = k;
      }
    }
    if (at != std::string::npos) {
      for (std::size_t i = pos; i < at; ++i)
        if (text[i] == '\n') ++line;
      lines.push_back(line);
      for (std::size_t i = at; i < at + matched; ++i)
        if (text[i] == '\n') ++line;
      pos = at + matched;
      continue;
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

tEDIEncoding EncodingOf(const std::string& name) {
  if (name == "auto") return ediEnc_Auto;
  if (name == "ascii") return ediEnc_ASCII;
  if (name == "utf8") return ediEnc_UTF8;
  if (name == "ebcdic") return ediEnc_EBCDIC;
  throw std::invalid_argument("unknown encoding: " + name);
}

std::string EncodingName(tEDIEncoding encoding) {
  std::vector<std::string> names;
  tEdiParser::AssignEncodings(names);
  const auto i = static_cast<std::size_t>(encoding);
  return i < names.size() ? names[i] : "?";
}

tInterchangeFile ReadInterchangeFile(edifact::tEDIFact& db, const std::string& path, tEDIEncoding encoding) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  tInterchangeFile f;
  f.Bytes.assign(std::istreambuf_iterator<char>(in), {});
  f.Interchange = std::make_unique<tInterchange>(&db, path);
  f.Interchange->Encoding_Load = encoding;
  try {
    f.Interchange->Parse(f.Bytes);
  } catch (const std::exception& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
  f.Interchange->Validate();
  f.Lines = RowLines(DecodedText(f.Bytes, *f.Interchange), *f.Interchange);
  return f;
}

std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from <= s.size()) {
    std::size_t p = s.find("\r\n", from);
    if (p == std::string::npos) p = s.size();
    if (p > from) out.push_back(s.substr(from, p - from));
    from = p + 2;
  }
  return out;
}

std::string TabsToBlanks(std::string s) {
  for (char& c : s)
    if (c == '\t') c = ' ';
  return s;
}

bool InMessage(const tTextRow& row) {
  const tMessageBase* m = row.MessageBase;
  return m && row.MessageIdx >= 0 && row.MessageIdx < m->Rows.Count() && m->Rows[row.MessageIdx] == &row;
}

}  // namespace velmora::cli
