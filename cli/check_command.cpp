#include "check_command.h"

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include "edifact/text_codec.h"
#include "message/error_text.h"
#include "message/file_batch.h"
#include "message/interchange.h"
#include "message/interchange_file.h"
#include "text_columns.h"

namespace velmora::cli {

using namespace velmora::message;
using edifact::JsonQuoted;

namespace {

const char* JsonBool(bool b) {
  return b ? "true" : "false";
}

// The message type: from the definition found, else read from the header.
std::string MessageType(const tInterchange& ic, const tMessage& m) {
  if (m.ClonedMessageDefinition->MessageDefinition) return m.ClonedMessageDefinition->MessageDefinition->Name();
  if (!m.UNH || ic.IsVDA) return "";
  std::string type, version, release;
  MessageIdentifier(*ic.UNA, m.UNH->Text, type, version, release);
  return type;
}

// One finding with where it is in the file.
struct tLocated {
  int Row = -1;   // InterchangeIdx; -1: the end of the file
  int Order = 0;  // within the row: message findings first, then the row's in order
  tPlace Place;
  int Segment = 0;   // the segment's number in its message (UNH = 1); 0 outside messages
  int Message = -1;  // MsgIndex; -1 outside messages
  tFinding Finding;
};

// The findings of a file in file order, referring to those the report keeps.
using tLocatedList = std::vector<std::reference_wrapper<const tLocated>>;

struct tMessageSummary {
  int Index = 0;
  std::int64_t Line = 1;
  int FirstRow = -1, LastRow = -1;  // InterchangeIdx of its first and last row
  std::string Type, Release;
  bool Valid = true;
  int Errors = 0, Warnings = 0;
};

// What the check of one file prints, gathered window by window in the parts of the file
// its pieces are (each filled by one thread), joined in file order.
class tFileReport {
 public:
  // summaries: keep one summary per message (what JSON prints).
  tFileReport(std::string path, bool summaries) : fPath(std::move(path)), fSummaries(summaries) {}

  // Starts over with this many parts.
  void Restart(int parts) { fParts.assign(static_cast<std::size_t>(parts), tPart()); }
  void AddWindow(int part, const tInterchange& ic, const tRowLines& lines) {
    tPart& p = fParts[static_cast<std::size_t>(part)];
    p.Valid = p.Valid && ic.Valid;
    auto place = [&](int row) -> const tPlace* {
      const int k = row - lines.First;
      return k >= 0 && k < static_cast<int>(lines.Places.size()) ? &lines.Places[static_cast<std::size_t>(k)] : nullptr;
    };
    // Findings that name a data element or component are placed at its first character.
    auto placeAt = [&](const tTextRow& row, const tFinding& f) {
      if (f.ElementPos <= 0 || ic.IsVDA || row.fTag == "UNA") return lines.PlaceOf(row);
      return lines.PlaceIn(row, ElementOffset(row.Text, *ic.UNA, f.ElementPos, f.ComponentPos));
    };
    auto rowOf = [&](int row) -> const tTextRow* {
      const int k = row - lines.First;
      if (k < 0 || k >= ic.Rows.Count() || k >= static_cast<int>(lines.Places.size())) return nullptr;
      const tTextRow* r = ic.Rows[k];
      return r->InterchangeIdx == row ? r : nullptr;
    };
    for (const auto& g : ic.Groups)
      for (const auto& m : g->Messages) {
        tMessageSummary s;
        s.Index = m->MsgIndex;
        const tTextRow* at = m->UNH ? m->UNH : m->Rows.First();
        s.Line = at ? lines.LineOf(*at) : 1;
        s.Type = MessageType(ic, *m);
        s.Release = m->Release ? m->Release->Name : "";
        s.Valid = m->Valid;
        if (!m->Rows.Empty()) {
          s.FirstRow = m->Rows.First()->InterchangeIdx;
          s.LastRow = m->Rows.Last()->InterchangeIdx;
        }
        int order = 0;
        for (const tFinding& f : m->Findings) {
          tLocated l;
          l.Row = f.Row;
          l.Order = order++ - 1000000;
          if (const tTextRow* r = rowOf(f.Row))
            l.Place = placeAt(*r, f);
          else if (const tPlace* pl = place(f.Row))
            l.Place = *pl;
          l.Segment = f.Row >= 0 && at ? f.Row - at->InterchangeIdx + 1 : 0;
          l.Message = m->MsgIndex;
          l.Finding = f;
          Count(s, f);
          p.Findings.push_back(std::move(l));
        }
        if (!fSummaries) continue;
        for (const tTextRow* row : m->Rows)
          for (const tFinding& f : row->Findings) Count(s, f);
        p.Messages.push_back(std::move(s));
      }
    for (const tTextRow* row : ic.Rows) {
      const bool envelope = tEnvelopeCheckTag(row->fTag);
      // Also the place of a segment read cut, which a finding about the whole file names.
      const bool cut = row->Text.size() + 4 > tEdiParser::kMaxSegmentBytes;
      if (envelope || cut || row == ic.Rows.Last()) p.Places.emplace_back(row->InterchangeIdx, lines.PlaceOf(*row));
      // The envelope checks of the whole file name the count and reference of the trailers.
      if (envelope && IsTrailerTag(row->fTag) && !ic.IsVDA) {
        tTrailerPlaces& at = p.Trailers.emplace_back();
        at.Row = row->InterchangeIdx;
        for (int e = 0; e < kTrailerElements; ++e)
          at.Elements[static_cast<std::size_t>(e)] = lines.PlaceIn(*row, ElementOffset(row->Text, *ic.UNA, e + 1, 0));
      }
      int order = 0;
      // The window's rows are recycled once this returns: their findings are taken over.
      for (tFinding& f : const_cast<tTextRow*>(row)->Findings) {
        tLocated l;
        l.Row = row->InterchangeIdx;
        l.Order = order++;
        l.Place = placeAt(*row, f);
        if (InMessage(*row)) {
          l.Segment = row->MessageIdx + 1;
          l.Message = static_cast<const tMessage*>(row->MessageBase)->MsgIndex;
        }
        l.Finding = std::move(f);
        p.Findings.push_back(std::move(l));
      }
    }
    for (const tFinding& f : ic.Findings) AddLoose(p, f);
  }
  // The findings about the envelope of the whole file, after the last window.
  void AddEnvelope(const tFindings& findings) {
    for (const tFinding& f : findings) AddLoose(fLoose, f);
  }
  void SetEncoding(tEDIEncoding encoding) { fEncoding = EncodingName(encoding); }

  // Every finding in file order, located; findings about the whole file's envelope are
  // charged to the message whose row they name.
  tLocatedList Findings() {
    // Where the rows the envelope findings name are: parts and their places are in row order.
    auto placeOf = [&](const tFinding& f) {
      tPlace at;
      for (const tPart& p : fParts) {
        if (p.Places.empty()) continue;
        at = p.Places.back().second;  // the last place before row, when row has none
        if (p.Places.back().first < f.Row) continue;
        auto it = std::lower_bound(p.Places.begin(), p.Places.end(), f.Row,
                                   [](const std::pair<int, tPlace>& e, int r) { return e.first < r; });
        if (it == p.Places.end() || it->first != f.Row) break;
        if (f.ElementPos >= 1 && f.ElementPos <= kTrailerElements && f.ComponentPos <= 1) {
          auto t = std::lower_bound(p.Trailers.begin(), p.Trailers.end(), f.Row,
                                    [](const tTrailerPlaces& e, int r) { return e.Row < r; });
          if (t != p.Trailers.end() && t->Row == f.Row) return t->Elements[static_cast<std::size_t>(f.ElementPos - 1)];
        }
        return it->second;
      }
      return at;
    };
    auto before = [](const tLocated& a, const tLocated& b) {
      const long long ka = a.Row < 0 ? (1LL << 40) : a.Row, kb = b.Row < 0 ? (1LL << 40) : b.Row;
      return ka != kb ? ka < kb : a.Order < b.Order;
    };
    tLocatedList all;
    std::size_t count = fLoose.Findings.size();
    for (const tPart& p : fParts) count += p.Findings.size();
    all.reserve(count);
    for (const tPart& p : fParts)
      for (const tLocated& l : p.Findings) all.push_back(l);
    // Rows come in file order already; only messages' own findings need their place.
    if (!std::is_sorted(all.begin(), all.end(), before)) std::stable_sort(all.begin(), all.end(), before);
    const std::size_t placed = all.size();
    for (tLocated& loose : fLoose.Findings) {
      loose.Place = placeOf(loose.Finding);
      if (tMessageSummary* m = MessageOf(loose.Row)) {
        loose.Message = m->Index;
        loose.Segment = loose.Row - m->FirstRow + 1;
        Count(*m, loose.Finding);
        if (loose.Finding.IsError()) m->Valid = false;
      }
      all.push_back(loose);
    }
    std::stable_sort(all.begin() + static_cast<std::ptrdiff_t>(placed), all.end(), before);
    std::inplace_merge(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(placed), all.end(), before);
    return all;
  }
  bool Valid(const tLocatedList& findings) const {
    return std::all_of(fParts.begin(), fParts.end(), [](const tPart& p) { return p.Valid; }) &&
           std::none_of(findings.begin(), findings.end(), [](const tLocated& l) { return l.Finding.IsError(); });
  }

  // One line a finding; findings of one kind repeated in a message are printed once, with
  // a line that counts the others after it.
  void PrintText(std::ostream& out, const tLocatedList& findings) const {
    // The kind of each finding, numbered in the order first met, and how many of each kind
    // there are (-1 once printed).
    std::unordered_map<tKindKey, int, tKindHash> kinds;
    std::vector<int> kindOf, counts;
    kindOf.reserve(findings.size());
    for (const tLocated& l : findings) {
      const auto [it, added] = kinds.try_emplace(KindOf(l), static_cast<int>(counts.size()));
      if (added) counts.push_back(0);
      ++counts[static_cast<std::size_t>(it->second)];
      kindOf.push_back(it->second);
    }
    std::string text;  // written in blocks
    auto location = [&](const tLocated& l) {
      text += fPath;
      text += ':';
      text += std::to_string(l.Place.Line);
      text += ':';
      text += std::to_string(l.Place.Column);
      text += ": ";
    };
    for (std::size_t i = 0; i < findings.size(); ++i) {
      const tLocated& l = findings[i];
      int& count = counts[static_cast<std::size_t>(kindOf[i])];
      if (count < 0) continue;
      if (text.size() > 60000) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        text.clear();
      }
      location(l);
      AppendFindingLine(text, l.Finding);
      text += '\n';
      if (count > 1) {
        location(l);
        text += "\u2026 and ";
        text += WithThousands(count - 1);
        text += " more of this kind\n";
      }
      count = -1;
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }

  // {"path", "read": true, "encoding", "valid", "errors", "warnings",
  //  "messages": [{"index", "line", "type", "release", "valid", "errors", "warnings"}],
  //  "findings": [{"line", "column", "offset", "severity", "code", "position", "element",
  //                "component", "segment", "message", "text"}]}
  void PrintJson(std::ostream& out, const tLocatedList& findings) const {
    int errors = 0, warnings = 0;
    for (const tLocated& l : findings) ++(l.Finding.IsError() ? errors : warnings);
    out << "{\"path\": " << JsonQuoted(fPath) << ", \"read\": true, \"encoding\": " << JsonQuoted(fEncoding)
        << ", \"valid\": " << JsonBool(Valid(findings)) << ", \"errors\": " << errors << ", \"warnings\": " << warnings
        << ",\n  \"messages\": [";
    bool first = true;
    for (const tPart& p : fParts)
      for (const tMessageSummary& m : p.Messages) {
        out << (first ? "\n    " : ",\n    ") << "{\"index\": " << m.Index << ", \"line\": " << m.Line
            << ", \"type\": " << (m.Type.empty() ? "null" : JsonQuoted(m.Type))
            << ", \"release\": " << (m.Release.empty() ? "null" : JsonQuoted(m.Release))
            << ", \"valid\": " << JsonBool(m.Valid) << ", \"errors\": " << m.Errors << ", \"warnings\": " << m.Warnings
            << "}";
        first = false;
      }
    out << (first ? "" : "\n  ") << "],\n  \"findings\": [";
    first = true;
    for (const tLocated& l : findings) {
      const tFinding& f = l.Finding;
      out << (first ? "\n    " : ",\n    ") << "{\"line\": " << l.Place.Line << ", \"column\": " << l.Place.Column
          << ", \"offset\": " << l.Place.Offset << ", \"severity\": \"" << SeverityName(f.Severity)
          << "\", \"code\": " << f.Code << ", \"position\": " << JsonQuoted(f.Position)
          << ", \"element\": " << f.ElementPos << ", \"component\": " << f.ComponentPos
          << ", \"segment\": " << l.Segment << ", \"message\": " << l.Message
          << ", \"text\": " << JsonQuoted(TabsToBlanks(f.Text)) << "}";
      first = false;
    }
    out << (first ? "" : "\n  ") << "]}";
  }

  // SARIF results of the file, each as one JSON object.
  void PrintSarifResults(std::ostream& out, const tLocatedList& findings, bool& first) const {
    for (const tLocated& l : findings) {
      const tFinding& f = l.Finding;
      out << (first ? "\n        " : ",\n        ") << "{\"ruleId\": \"" << f.Code << "\", \"level\": \""
          << SeverityName(f.Severity) << "\", \"message\": {\"text\": " << JsonQuoted(TabsToBlanks(f.Text))
          << "}, \"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": " << JsonQuoted(FileUri(fPath))
          << "}, \"region\": {\"startLine\": " << l.Place.Line << ", \"startColumn\": " << l.Place.Column << "}}";
      if (!f.Position.empty())
        out << ", \"logicalLocations\": [{\"fullyQualifiedName\": " << JsonQuoted(f.Position) << "}]";
      out << "}], \"properties\": {\"offset\": " << l.Place.Offset << ", \"segment\": " << l.Segment
          << ", \"message\": " << l.Message << "}}";
      first = false;
    }
  }

  static std::string FileUri(const std::string& path) {
    std::string uri;
    for (unsigned char c : path) {
      if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~' || c >= 0x80) {
        uri += static_cast<char>(c);
      } else {
        static const char* hex = "0123456789ABCDEF";
        uri += '%';
        uri += hex[c >> 4];
        uri += hex[c & 15];
      }
    }
    return uri;
  }

 private:
  // A trailer (UNT, UNE, UNZ) and the places of its count and its reference.
  static constexpr int kTrailerElements = 2;
  struct tTrailerPlaces {
    int Row = 0;
    std::array<tPlace, kTrailerElements> Elements;
  };
  struct tPart {
    bool Valid = true;
    std::deque<tLocated> Findings;  // no copies as it grows
    std::vector<tMessageSummary> Messages;
    std::vector<std::pair<int, tPlace>> Places;  // of the envelope rows and the last row, by row
    std::vector<tTrailerPlaces> Trailers;        // by row
  };

  // A kind of finding: its message, severity, code, text and position without the number of
  // the segment ("PIA[4]/C212/7143" is of the kind "PIA/C212/7143"). Views into the finding.
  struct tKindKey {
    int Message;
    int Code;
    tSeverity Severity;
    std::string_view Tag, Rest, Text;
    bool operator==(const tKindKey&) const = default;
  };
  struct tKindHash {
    std::size_t operator()(const tKindKey& k) const {
      const std::hash<std::string_view> h;
      return h(k.Text) ^ (h(k.Rest) * 31) ^ (h(k.Tag) * 131) ^
             (static_cast<std::size_t>(k.Message) * 1000003u + static_cast<std::size_t>(k.Code) * 7 +
              static_cast<std::size_t>(k.Severity));
    }
  };
  static tKindKey KindOf(const tLocated& l) {
    const tFinding& f = l.Finding;
    const auto [tag, rest] = KindPosition(f.Position);
    return {l.Message, f.Code, f.Severity, tag, rest, f.Text};
  }
  // Of a tag of the envelope.
  static bool IsTrailerTag(std::string_view tag) { return tag[2] == 'T' || tag[2] == 'E' || tag[2] == 'Z'; }
  static bool tEnvelopeCheckTag(std::string_view tag) {
    return tag.size() == 3 && tag[0] == 'U' && tag[1] == 'N' && tag != "UNA";
  }
  static void Count(tMessageSummary& s, const tFinding& f) { ++(f.IsError() ? s.Errors : s.Warnings); }
  // A finding whose row may be in another part: placed when printed.
  static void AddLoose(tPart& p, const tFinding& f) {
    tLocated l;
    l.Row = f.Row;
    l.Order = 1000000 + static_cast<int>(p.Findings.size());
    l.Place.Line = 0;
    l.Finding = f;
    p.Findings.push_back(std::move(l));
  }
  tMessageSummary* MessageOf(int row) {
    for (tPart& p : fParts) {
      auto it = std::upper_bound(p.Messages.begin(), p.Messages.end(), row,
                                 [](int r, const tMessageSummary& m) { return r < m.FirstRow; });
      if (it == p.Messages.begin()) continue;
      --it;
      if (it->FirstRow >= 0 && row <= it->LastRow) return &*it;
    }
    return nullptr;
  }

  std::string fPath;
  bool fSummaries;
  std::string fEncoding;
  std::vector<tPart> fParts;
  tPart fLoose;  // the findings about the whole file's envelope, placed when printed
};

void SarifHeader(std::ostream& out) {
  out << "{\"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\", \"version\": \"2.1.0\",\n"
         "  \"runs\": [{\"tool\": {\"driver\": {\"name\": \"velmora-cli\", \"rules\": []}},\n"
         "    \"results\": [";
}

// What checking one file prints: its findings (the SARIF results written as the log's first),
// or why it could not be read.
struct tFileOutput {
  std::string Out;
  bool Read = true;
  std::string Error;  // why it was not read
  bool Valid = true;
};

tFileOutput CheckFile(edifact::tEDIFact& db, const std::string& file, tEDIEncoding enc, const tCheckOptions& options,
                      const tDatabaseLoading& loading, tCheckWorkspace& workspace) {
  const bool json = options.Format == tCheckFormat::Json, sarif = options.Format == tCheckFormat::Sarif;
  tFileOutput result;
  std::ostringstream out;
  try {
    tFileReport report(file, json);
    report.SetEncoding(CheckInterchangeWindows(
        db, file, enc, [&](int pieces) { report.Restart(pieces); },
        [&](int piece, const tInterchange& ic, const tRowLines& lines) { report.AddWindow(piece, ic, lines); }, loading,
        options.Rules, [&](const tFindings& envelope) { report.AddEnvelope(envelope); }, &workspace, options.MaxBytes));
    const tLocatedList findings = report.Findings();
    result.Valid = report.Valid(findings);
    bool first = true;
    if (json)
      report.PrintJson(out, findings);
    else if (sarif)
      report.PrintSarifResults(out, findings, first);
    else
      report.PrintText(out, findings);
  } catch (const tDatabaseUnavailable&) {
    throw;  // no file can be checked: the caller reports it once
  } catch (const std::exception& e) {
    // This file is reported and skipped; the output stays whole and the other files are checked.
    result.Read = false;
    result.Error = e.what();
    if (json)
      out << "{\"path\": " << JsonQuoted(file) << ", \"read\": false, \"error\": " << JsonQuoted(e.what()) << "}";
  }
  result.Out = std::move(out).str();
  return result;
}

}  // namespace

int CheckFiles(edifact::tEDIFact& db, const std::vector<std::string>& files, const tCheckOptions& options,
               std::ostream& out, std::ostream& err, const tDatabaseLoading& loading) {
  tEDIEncoding enc;
  try {
    enc = EncodingOf(options.Encoding);
  } catch (const std::exception& e) {
    err << "velmora-cli: " << e.what() << "\n";
    return 2;
  }
  const bool json = options.Format == tCheckFormat::Json, sarif = options.Format == tCheckFormat::Sarif;
  int result = 0;
  bool firstResult = true;
  std::vector<std::string> unread;  // SARIF: files that could not be read
  if (json) out << "[";
  if (sarif) SarifHeader(out);
  // The files are checked on every processor, each worker on interchanges of its own kept
  // from file to file; what each file prints is written here in the files' order.
  tFileBatch batch(options.Threads);
  // What a file prints is mostly small: a worker the system holds up leaves the others going.
  batch.Ahead = 256;
  std::vector<std::unique_ptr<tCheckWorkspace>> workspaces(static_cast<std::size_t>(batch.Workers(files.size())));
  batch.Run<tFileOutput>(
      files.size(),
      [&](std::size_t i, int worker) {
        std::unique_ptr<tCheckWorkspace>& workspace = workspaces[static_cast<std::size_t>(worker)];
        if (!workspace) workspace = std::make_unique<tCheckWorkspace>();
        const tDatabaseLoading mine = loading;  // a shared future is read through a copy per thread
        return CheckFile(db, files[i], enc, options, mine, *workspace);
      },
      [&](std::size_t i, tBatchResult<tFileOutput>&& checked) {
        if (json) out << (i ? ",\n" : "\n");
        const tFileOutput& file = checked.Get();  // throws tDatabaseUnavailable
        // The error first: err flushes out, and a file's error line comes before its JSON.
        if (!file.Read) {
          err << "velmora-cli: " << file.Error << "\n";
          if (sarif) unread.push_back(file.Error);
          result = 2;
        } else if (!file.Valid && result == 0) {
          result = 1;
        }
        if (sarif && !firstResult && !file.Out.empty()) out << ',';
        out.write(file.Out.data(), static_cast<std::streamsize>(file.Out.size()));
        if (sarif && !file.Out.empty()) firstResult = false;
      });
  if (json) out << "\n]\n";
  if (sarif) {
    out << (firstResult ? "" : "\n    ")
        << "],\n    \"invocations\": [{\"executionSuccessful\": " << JsonBool(unread.empty())
        << ", \"toolExecutionNotifications\": [";
    for (std::size_t k = 0; k < unread.size(); ++k)
      out << (k ? ", " : "") << "{\"level\": \"error\", \"message\": {\"text\": " << JsonQuoted(unread[k]) << "}}";
    out << "]}]}]}\n";
  }
  return result;
}

}  // namespace velmora::cli
