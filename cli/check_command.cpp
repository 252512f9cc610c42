#include "check_command.h"

#include <algorithm>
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

// ---- JSON ----

std::string JsonStrings(const std::vector<std::string>& items) {
  std::string s = "[";
  for (std::size_t i = 0; i < items.size(); ++i) s += (i ? ", " : "") + JsonQuoted(items[i]);
  return s + "]";
}

std::string JsonOrNull(const std::string& s) {
  return s.empty() ? "null" : JsonQuoted(s);
}

const char* JsonBool(bool b) {
  return b ? "true" : "false";
}

// The message type: from the definition found, else read from the header.
std::string MessageType(const tInterchange& ic, const tMessage& m) {
  if (m.ClonedMessageDefinition->MessageDefinition) return m.ClonedMessageDefinition->MessageDefinition->Name();
  if (!m.UNH || ic.IsVDA) return "";
  std::string tag, reference, type;
  ic.UNA->NextComponent(ic.UNA->NextElement(ic.UNA->NextElement(m.UNH->Text, tag), reference), type);
  return type;
}

// The line of the file where a message starts.
int MessageLine(const tRowLines& lines, const tMessage& m) {
  const tTextRow* at = m.UNH ? m.UNH : m.Rows.First();
  return at ? lines.LineOf(*at) : 1;
}

// What the check of one file prints, gathered window by window in the parts of the file
// its pieces are (each filled by one thread), joined in file order.
class tFileReport {
 public:
  tFileReport(std::string path, bool json) : fPath(std::move(path)), fJson(json) {}

  // Starts over with this many parts.
  void Restart(int parts) { fParts.assign(static_cast<std::size_t>(parts), tPart()); }
  void AddWindow(int part, const tInterchange& ic, const tRowLines& lines) {
    tPart& p = fParts[static_cast<std::size_t>(part)];
    p.Valid = p.Valid && ic.Valid;
    fJson ? AddJson(p, ic, lines) : AddText(p, ic, lines);
  }
  void SetEncoding(tEDIEncoding encoding) { fEncoding = EncodingName(encoding); }
  bool Valid() const {
    return std::all_of(fParts.begin(), fParts.end(), [](const tPart& p) { return p.Valid; });
  }

  // Text: the findings of rows in file order, then the messages' own findings.
  // JSON: {"path", "read": true, "encoding", "valid",
  //  "errors": findings of the rows outside messages, as "row tag: text",
  //  "messages": [{"index", "line", "type", "release", "valid", "errors"}],
  //  "rows": [{"index", "line", "tag", "errors"}] for every row with findings}
  void Print(std::ostream& out) const {
    std::string rows, messages;
    std::vector<std::string> envelope;
    for (const tPart& p : fParts) {
      rows += p.Rows;
      messages += p.Messages;
      envelope.insert(envelope.end(), p.Envelope.begin(), p.Envelope.end());
    }
    if (!fJson) {
      out << rows << messages;
      return;
    }
    // Every JSON entry was written after a comma: the first one goes.
    if (!rows.empty()) rows.erase(0, 1);
    if (!messages.empty()) messages.erase(0, 1);
    out << "{\"path\": " << JsonQuoted(fPath) << ", \"read\": true, \"encoding\": " << JsonQuoted(fEncoding)
        << ", \"valid\": " << JsonBool(Valid()) << ",\n  \"errors\": " << JsonStrings(envelope)
        << ",\n  \"messages\": [" << messages << (messages.empty() ? "" : "\n  ") << "],\n  \"rows\": [" << rows
        << (rows.empty() ? "" : "\n  ") << "]}";
  }

 private:
  struct tPart {
    bool Valid = true;
    std::vector<std::string> Envelope;
    std::string Rows, Messages;
  };

  void AddText(tPart& p, const tInterchange& ic, const tRowLines& lines) const {
    for (const tTextRow* row : ic.Rows)
      for (const std::string& e : Lines(row->Error))
        p.Rows += fPath + ":" + std::to_string(lines.LineOf(*row)) + ": " + row->Tag() + ": " + TabsToBlanks(e) + "\n";
    for (const auto& g : ic.Groups)
      for (const auto& m : g->Messages)
        for (const std::string& e : OwnErrors(*m))
          p.Messages += fPath + ":" + std::to_string(MessageLine(lines, *m)) + ": " + e + "\n";
  }

  static void AddJson(tPart& p, const tInterchange& ic, const tRowLines& lines) {
    for (const tTextRow* row : ic.Rows) {
      if (row->Valid()) continue;
      const std::vector<std::string> errors = Lines(row->Error);
      if (!InMessage(*row))
        for (const std::string& e : errors)
          p.Envelope.push_back(std::to_string(row->InterchangeIdx) + " " + row->Tag() + ": " + e);
      p.Rows += ",\n    {\"index\": " + std::to_string(row->InterchangeIdx) +
                ", \"line\": " + std::to_string(lines.LineOf(*row)) + ", \"tag\": " + JsonQuoted(row->Tag()) +
                ", \"errors\": " + JsonStrings(errors) + "}";
    }
    for (const auto& g : ic.Groups)
      for (const auto& m : g->Messages)
        p.Messages += ",\n    {\"index\": " + std::to_string(m->MsgIndex) +
                      ", \"line\": " + std::to_string(MessageLine(lines, *m)) +
                      ", \"type\": " + JsonOrNull(MessageType(ic, *m)) +
                      ", \"release\": " + (m->Release ? JsonQuoted(m->Release->Name) : "null") +
                      ", \"valid\": " + JsonBool(m->Valid) + ", \"errors\": " + JsonStrings(Lines(m->Error)) + "}";
  }

  std::string fPath;
  bool fJson;
  std::string fEncoding;
  std::vector<tPart> fParts;
};

}  // namespace

int CheckFiles(edifact::tEDIFact& db, const std::vector<std::string>& files, const std::string& encoding, bool json,
               std::ostream& out, std::ostream& err, const tDatabaseLoading& loading) {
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
      tFileReport report(file, json);
      report.SetEncoding(CheckInterchangeWindows(
          db, file, enc, [&](int pieces) { report.Restart(pieces); },
          [&](int piece, const tInterchange& ic, const tRowLines& lines) { report.AddWindow(piece, ic, lines); },
          loading));
      if (!report.Valid() && result == 0) result = 1;
      report.Print(out);
    } catch (const std::runtime_error& e) {
      err << "velmora-cli: " << e.what() << "\n";
      if (json)
        out << "{\"path\": " << JsonQuoted(file) << ", \"read\": false, \"error\": " << JsonQuoted(e.what()) << "}";
      result = 2;
    }
  }
  if (json) out << "\n]\n";
  return result;
}

}  // namespace velmora::cli
