#include "check_command.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "message/interchange.h"

namespace velmora::cli {

using namespace velmora::message;

namespace {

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

// The 1-based line of the file where each row's text starts; rows whose text is not found
// as it stands (converted input) keep the line of the row before.
std::vector<int> RowLines(const std::string& bytes, const tInterchange& ic) {
  std::vector<int> lines;
  std::size_t pos = 0;
  int line = 1;
  for (const tTextRow* row : ic.Rows) {
    const std::size_t at = row->Text.empty() ? std::string::npos : bytes.find(row->Text, pos);
    if (at != std::string::npos) {
      for (std::size_t i = pos; i < at; ++i)
        if (bytes[i] == '\n') ++line;
      pos = at;
    }
    lines.push_back(line);
  }
  return lines;
}

tEDIEncoding EncodingOf(const std::string& name) {
  if (name == "auto") return ediEnc_Auto;
  if (name == "ascii") return ediEnc_ASCII;
  if (name == "utf8") return ediEnc_UTF8;
  if (name == "ebcdic") return ediEnc_EBCDIC;
  throw std::invalid_argument("unknown encoding: " + name);
}

}  // namespace

int CheckFiles(edifact::tEDIFact& db, const std::vector<std::string>& files, const std::string& encoding,
               std::ostream& out, std::ostream& err) {
  tEDIEncoding enc;
  try {
    enc = EncodingOf(encoding);
  } catch (const std::exception& e) {
    err << "velmora-cli: " << e.what() << "\n";
    return 2;
  }
  int result = 0;
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      err << "velmora-cli: cannot read " << file << "\n";
      result = 2;
      continue;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    tInterchange ic(&db, file);
    ic.Encoding_Load = enc;
    try {
      ic.Parse(bytes);
    } catch (const std::exception& e) {
      err << "velmora-cli: " << file << ": " << e.what() << "\n";
      result = 2;
      continue;
    }
    ic.Validate();
    if (!ic.Valid && result == 0) result = 1;
    const std::vector<int> lines = RowLines(bytes, ic);
    for (const tTextRow* row : ic.Rows)
      for (const std::string& e : Lines(row->Error))
        out << file << ":" << lines[static_cast<std::size_t>(row->InterchangeIdx)] << ": " << row->Tag() << ": "
            << TabsToBlanks(e) << "\n";
    // Findings of a message that belong to no row: its header or release.
    for (const auto& g : ic.Groups)
      for (const auto& m : g->Messages) {
        const tTextRow* at = m->UNH ? m->UNH : m->Rows.First();
        const int line = at ? lines[static_cast<std::size_t>(at->InterchangeIdx)] : 1;
        for (const std::string& e : Lines(m->Error))
          if (e.find(": ") == std::string::npos) out << file << ":" << line << ": " << e << "\n";
      }
  }
  return result;
}

}  // namespace velmora::cli
