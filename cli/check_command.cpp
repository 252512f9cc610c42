#include "check_command.h"

#include <stdexcept>

#include "interchange_file.h"
#include "json_text.h"
#include "message/interchange.h"

namespace velmora::cli {

using namespace velmora::message;

namespace {

// Findings of a message that belong to no row (its header or release): the error lines
// that are not "row tag: text".
std::vector<std::string> OwnErrors(const tMessage& m) {
  std::vector<std::string> out;
  for (std::string& e : Lines(m.Error))
    if (e.find(": ") == std::string::npos) out.push_back(std::move(e));
  return out;
}

// The line of the file where a message starts.
int MessageLine(const tInterchangeFile& f, const tMessage& m) {
  const tTextRow* at = m.UNH ? m.UNH : m.Rows.First();
  return at ? f.LineOf(*at) : 1;
}

void PrintText(const std::string& path, const tInterchangeFile& f, std::ostream& out) {
  const tInterchange& ic = *f.Interchange;
  for (const tTextRow* row : ic.Rows)
    for (const std::string& e : Lines(row->Error))
      out << path << ":" << f.LineOf(*row) << ": " << row->Tag() << ": " << TabsToBlanks(e) << "\n";
  for (const auto& g : ic.Groups)
    for (const auto& m : g->Messages)
      for (const std::string& e : OwnErrors(*m)) out << path << ":" << MessageLine(f, *m) << ": " << e << "\n";
}

// ---- JSON ----

std::string JsonStrings(const std::vector<std::string>& items) {
  std::string s = "[";
  for (std::size_t i = 0; i < items.size(); ++i) s += (i ? ", " : "") + JsonQuoted(items[i]);
  return s + "]";
}

std::string JsonOrNull(const std::string& s) { return s.empty() ? "null" : JsonQuoted(s); }

const char* JsonBool(bool b) { return b ? "true" : "false"; }

// The message type: from the definition found, else read from the header.
std::string MessageType(const tInterchange& ic, const tMessage& m) {
  if (m.ClonedMessageDefinition->MessageDefinition) return m.ClonedMessageDefinition->MessageDefinition->Name();
  if (!m.UNH || ic.IsVDA) return "";
  std::string tag, reference, type;
  ic.UNA->NextComponent(ic.UNA->NextElement(ic.UNA->NextElement(m.UNH->Text, tag), reference), type);
  return type;
}

// {"path", "read": true, "encoding", "valid",
//  "errors": findings of the rows outside messages, as "row tag: text",
//  "messages": [{"index", "line", "type", "release", "valid", "errors"}],
//  "rows": [{"index", "line", "tag", "errors"}] for every row with findings}
void PrintJson(const std::string& path, const tInterchangeFile& f, std::ostream& out) {
  const tInterchange& ic = *f.Interchange;
  std::vector<std::string> envelope;
  std::string rows;
  for (const tTextRow* row : ic.Rows) {
    if (row->Valid()) continue;
    const std::vector<std::string> errors = Lines(row->Error);
    if (!InMessage(*row))
      for (const std::string& e : errors) envelope.push_back(std::to_string(row->InterchangeIdx) + " " + row->Tag() + ": " + e);
    rows += std::string(rows.empty() ? "\n" : ",\n") + "    {\"index\": " + std::to_string(row->InterchangeIdx) +
            ", \"line\": " + std::to_string(f.LineOf(*row)) + ", \"tag\": " + JsonQuoted(row->Tag()) +
            ", \"errors\": " + JsonStrings(errors) + "}";
  }
  std::string messages;
  for (const auto& g : ic.Groups)
    for (const auto& m : g->Messages)
      messages += std::string(messages.empty() ? "\n" : ",\n") + "    {\"index\": " + std::to_string(m->MsgIndex) +
                  ", \"line\": " + std::to_string(MessageLine(f, *m)) + ", \"type\": " + JsonOrNull(MessageType(ic, *m)) +
                  ", \"release\": " + (m->Release ? JsonQuoted(m->Release->Name) : "null") +
                  ", \"valid\": " + JsonBool(m->Valid) + ", \"errors\": " + JsonStrings(Lines(m->Error)) + "}";
  out << "{\"path\": " << JsonQuoted(path) << ", \"read\": true, \"encoding\": " << JsonQuoted(EncodingName(ic.Encoding_Load))
      << ", \"valid\": " << JsonBool(ic.Valid) << ",\n  \"errors\": " << JsonStrings(envelope) << ",\n  \"messages\": ["
      << messages << (messages.empty() ? "" : "\n  ") << "],\n  \"rows\": [" << rows << (rows.empty() ? "" : "\n  ")
      << "]}";
}

}  // namespace

int CheckFiles(edifact::tEDIFact& db, const std::vector<std::string>& files, const std::string& encoding, bool json,
               std::ostream& out, std::ostream& err) {
  tEDIEncoding enc;
  try {
    enc = EncodingOf(encoding);
  } catch (const std::exception& e) {
    err << "velmora-cli: " << e.what() << "\n";
    return 2;
  }
  int result = 0;
  if (json) out << "[";
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& file = files[i];
    if (json) out << (i ? ",\n" : "\n");
    try {
      const tInterchangeFile f = ReadInterchangeFile(db, file, enc);
      if (!f.Interchange->Valid && result == 0) result = 1;
      json ? PrintJson(file, f, out) : PrintText(file, f, out);
    } catch (const std::runtime_error& e) {
      err << "velmora-cli: " << e.what() << "\n";
      if (json) out << "{\"path\": " << JsonQuoted(file) << ", \"read\": false, \"error\": " << JsonQuoted(e.what()) << "}";
      result = 2;
    }
  }
  if (json) out << "\n]\n";
  return result;
}

}  // namespace velmora::cli
