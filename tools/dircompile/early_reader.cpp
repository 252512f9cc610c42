/*
 * Builds the sRelease of one early directory release, from converted tables or from directory
 * text. ReadEarlyRelease looks the name up in kReleases and runs a tEarlyReader once; an empty
 * file code in the entry selects the text path. Either path loads its files first and then reads
 * each kind of definition before the kinds that refer to it, resolving references through index
 * maps held by the reader. The text path has no element file, so it gathers elements from the
 * composite and segment lines. A broken rule ends the read with an exception.
 */
#include "early_reader.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string_view>

#include "csv_fields.h"
#include "message_table.h"

namespace velmora::dircompile {

namespace {

// How one early release is named, numbered and stored.
struct sEarlyRelease {
  const char* Name;
  int Year;
  const char* Revision;
  const char* Version;   // as a message header carries it: "90" for 90.1, "S" for S.93A
  const char* Rel;       // "1" for 90.1, "93A" for S.93A
  const char* FileCode;  // "1901" in EDED.1901.csv; empty for the text release
};

constexpr sEarlyRelease kReleases[] = {
    {"88.1", 88, "1", "88", "1", ""},       {"90.1", 90, "1", "90", "1", "1901"}, {"90.2", 90, "2", "90", "2", "1902"},
    {"91.1", 91, "1", "91", "1", "1911"},   {"92.1", 92, "1", "92", "1", "1921"}, {"93.2", 93, "2", "93", "2", "2932"},
    {"S.93A", 93, "A", "S", "93A", "s93a"},
};

constexpr const char* kCsvFolder = "_derived/edi4r-tdid";
// The files of 88.1, the release that comes as directory text.
constexpr const char* kCompositesText = "EDCD881.ASC";
constexpr const char* kSegmentsText = "EDSD881.ASC";
constexpr const char* kMessageText = "INVCE881.ASC";
// A segment group whose repetition the table leaves open ("R").
constexpr int kOpenRepeats = 9999;

// Service items come from the base release.
bool IsServiceElement(int no) {
  return no >= 0 && no < 1000;
}
bool IsServiceComposite(std::string_view code) {
  return code.starts_with('S');
}
bool IsServiceSegment(std::string_view tag) {
  return tag.size() == 3 && tag[0] == 'U' && tag[1] == 'N';
}

bool IsSegmentTag(std::string_view s) {
  return s.size() == 3 && std::all_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Tests for the absence of a to z, so text without any letters also counts as capitals. Two
// decisions in the text path rest on it: whether an element line is a position of its own, and
// which of two names NoteElement keeps.
bool IsCapitals(const std::string& s) {
  return s.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos;
}

// "SG3" gives 3; "SG", "SG0" and a segment tag such as "BGM" give -1. A positive result therefore
// tells a group reference from a tag.
int GroupNumber(std::string_view id) {
  int n = id.starts_with("SG") ? ParseCount(id.substr(2)) : -1;
  return n > 0 ? n : -1;
}

// Names of the service segments a segment table of these releases names.
std::string ServiceSegmentName(std::string_view tag) {
  if (tag == "UNH") return "MESSAGE HEADER";
  if (tag == "UNT") return "MESSAGE TRAILER";
  if (tag == "UNS") return "SECTION CONTROL";
  return {};
}

// Holds the state of one read. R grows as files are loaded and definitions accepted, and the index
// maps give a definition's position in R's vectors. Read moves R out at the end, so an instance
// serves for a single call.
class tEarlyReader {
 public:
  tEarlyReader(tSourceFiles files, const sEarlyRelease& info) : Files(std::move(files)), Info(info) {}

  sRelease Read() {
    R.Name = Info.Name;
    R.Year = Info.Year;
    R.Revision = Info.Revision;
    R.IsBase = false;
    R.IsVDA = false;
    if (*Info.FileCode) {
      std::string code = Info.FileCode;
      R.Suffix = "." + code + ".csv";
      // All four files are loaded before the first is parsed, so the file indexes follow this load
      // order. The order of the readers below matters as well: components are checked against
      // ElementIdx, segment entries against ElementIdx and CompositeIdx, and message rows are read
      // with names taken from SegmentIdx.
      sTextFile elements = AddFile(std::string(kCsvFolder) + "/EDED." + code + ".csv", eSourceEncoding::Utf8OrCp1252);
      sTextFile composites = AddFile(std::string(kCsvFolder) + "/EDCD." + code + ".csv", eSourceEncoding::Utf8OrCp1252);
      sTextFile segments = AddFile(std::string(kCsvFolder) + "/EDSD." + code + ".csv", eSourceEncoding::Utf8OrCp1252);
      sTextFile messages = AddFile(std::string(kCsvFolder) + "/EDMD." + code + ".csv", eSourceEncoding::Utf8OrCp1252);
      ReadElementsCsv(elements);
      ReadCompositesCsv(composites);
      ReadSegmentsCsv(segments);
      ReadMessagesCsv(messages);
    } else {
      R.Suffix = "881.ASC";
      sTextFile composites = AddFile(kCompositesText, eSourceEncoding::Cp437);
      sTextFile segments = AddFile(kSegmentsText, eSourceEncoding::Cp437);
      sTextFile message = AddFile(kMessageText, eSourceEncoding::Cp437);
      // The composite listing has to come first, since a segment supplies a composite only when
      // CompositeIdx lacks it. Elements are stored after both listings, because a later line can
      // still widen one, and the message comes last because its segment tags are looked up in
      // SegmentIdx.
      ReadCompositesText(composites);
      ReadSegmentsText(segments);
      FinishDerivedElements();
      ReadMessageText(message);
    }
    return std::move(R);
  }

 private:
  sTextFile AddFile(const std::string& relative, eSourceEncoding enc) {
    sTextFile f = LoadTextFile(Files, relative, std::string(Info.Name) + "/" + relative, enc, R);
    if (enc == eSourceEncoding::Cp437) CheckLineLengths(f);
    return f;
  }

  // The plain-text documents are printed pages of at most 80 characters a line. The
  // patterns that read them backtrack once per character, so a line far longer than
  // any page would exhaust the stack; such a file is not a directory document.
  static constexpr std::size_t kLongestTextLine = 1000;

  static void CheckLineLengths(const sTextFile& f) {
    for (std::size_t i = 0; i < f.Lines.size(); ++i)
      if (f.Lines[i].size() > kLongestTextLine)
        Fail(f, static_cast<int>(i),
             "line of " + std::to_string(f.Lines[i].size()) + " characters, longer than " +
                 std::to_string(kLongestTextLine));
  }

  sSourceRef RefOf(const sTextFile& f, int first, int last) const { return {f.FileIdx, first, last}; }

  // ---------------------------------------------------------------------------------------
  // The converted tables: one definition a line, fields separated by ';'.

  // Position numbers run 010, 020, ... without gaps.
  static void CheckPosition(const sTextFile& f, const sRow& row, const std::string& s, int place) {
    // place counts from 1: the third position must be 30, and "030" and "30" both pass. Text that
    // is not a number gives -1, which no place can equal.
    if (ParseCount(s) != place * 10)
      Fail(f, row.Line, "position \"" + s + "\", expected " + std::to_string(place * 10));
  }

  // Returns null for -1 as well as for an unlisted number, so callers can pass on the result of
  // ParseElementNo unchecked. The pointer leads into R.Elements and holds only while that vector
  // does not grow; the callers run after the element table is complete.
  const sElement* FindElement(int no) const {
    auto it = ElementIdx.find(no);
    return it == ElementIdx.end() ? nullptr : &R.Elements[it->second];
  }

  void ReadElementsCsv(const sTextFile& f) {
    for (const sRow& row : Rows(f, ';')) {
      if (row.Fields.size() != 4) Fail(f, row.Line, "expected 4 fields, found " + std::to_string(row.Fields.size()));
      sElement el;
      el.No = ParseElementNo(row.Fields[0]);
      if (el.No < 0) Fail(f, row.Line, "bad element number \"" + row.Fields[0] + "\"");
      if (!ParseRepresentation(row.Fields[1], el.Type, el.Max))
        Fail(f, row.Line, "bad representation \"" + row.Fields[1] + "\"");
      // The usage: batch, interactive or both; all elements of these releases serve batch messages.
      if (row.Fields[2] != "B" && row.Fields[2] != "C" && row.Fields[2] != "I")
        Fail(f, row.Line, "bad usage \"" + row.Fields[2] + "\"");
      el.Name = row.Fields[3];
      if (el.Name.empty()) Fail(f, row.Line, "element without a name");
      el.Ref = RefOf(f, row.Line, row.Line);
      if (IsServiceElement(el.No)) continue;
      // The index stored is the size before the push_back below, hence the element's own position.
      // emplace leaves an existing entry alone and reports it, which is how a second definition is
      // found.
      if (!ElementIdx.emplace(el.No, R.Elements.size()).second)
        Fail(f, row.Line, "element " + row.Fields[0] + " defined twice");
      R.Elements.push_back(std::move(el));
    }
  }

  void ReadCompositesCsv(const sTextFile& f) {
    for (const sRow& row : Rows(f, ';')) {
      CheckRepeatedFields(f, row, 2, 4);
      sComposite c;
      c.Code = row.Fields[0];
      if (!IsCompositeCode(c.Code)) Fail(f, row.Line, "bad composite code \"" + c.Code + "\"");
      c.Name = row.Fields[1];
      // A group is position, element, status and representation. In a row of ten fields i takes
      // the values 2 and 6, and the positions must be 010 and 020, counted from the components
      // stored so far.
      for (std::size_t i = 2; i < row.Fields.size(); i += 4) {
        CheckPosition(f, row, row.Fields[i], static_cast<int>(c.Components.size()) + 1);
        sComponent comp;
        comp.ElementNo = ParseElementNo(row.Fields[i + 1]);
        const sElement* el = FindElement(comp.ElementNo);
        if (!el) Fail(f, row.Line, "unknown element \"" + row.Fields[i + 1] + "\"");
        comp.Mandatory = ParseStatus(f, row.Line, row.Fields[i + 2]);
        eElementType type = eElementType::Unknown;
        int max = 0;
        if (!ParseRepresentation(row.Fields[i + 3], type, max))
          Fail(f, row.Line, "bad representation \"" + row.Fields[i + 3] + "\"");
        // Only class and maximum are compared. ParseRepresentation drops the dots, so "an..3" here
        // agrees with "an3" in the element table, while "an..4" does not.
        if (type != el->Type || max != el->Max)
          Fail(f, row.Line,
               "representation \"" + row.Fields[i + 3] + "\" of " + row.Fields[i + 1] +
                   " differs from the element directory");
        c.Components.push_back(comp);
      }
      c.Ref = RefOf(f, row.Line, row.Line);
      if (IsServiceComposite(c.Code)) continue;
      if (!CompositeIdx.emplace(c.Code, R.Composites.size()).second)
        Fail(f, row.Line, "composite " + c.Code + " defined twice");
      R.Composites.push_back(std::move(c));
    }
  }

  void ReadSegmentsCsv(const sTextFile& f) {
    for (const sRow& row : Rows(f, ';')) {
      CheckRepeatedFields(f, row, 2, 4);
      sSegment seg;
      seg.Tag = row.Fields[0];
      if (!IsSegmentTag(seg.Tag)) Fail(f, row.Line, "bad segment tag \"" + seg.Tag + "\"");
      seg.Name = row.Fields[1];
      for (std::size_t i = 2; i < row.Fields.size(); i += 4) {
        CheckPosition(f, row, row.Fields[i], static_cast<int>(seg.Entries.size()) + 1);
        sSegmentEntry e;
        const std::string& id = row.Fields[i + 1];
        e.Mandatory = ParseStatus(f, row.Line, row.Fields[i + 2]);
        // The form of the code decides the kind of entry: "C002" is looked up as a composite,
        // while "1004" has no leading capital and is looked up as an element.
        if (IsCompositeCode(id)) {
          if (!CompositeIdx.contains(id)) Fail(f, row.Line, "unknown composite \"" + id + "\"");
          e.CompositeCode = id;
        } else {
          e.ElementNo = ParseElementNo(id);
          if (!FindElement(e.ElementNo)) Fail(f, row.Line, "unknown element \"" + id + "\"");
        }
        // Repeated positions came with a later syntax version.
        if (row.Fields[i + 3] != "1") Fail(f, row.Line, "repetition \"" + row.Fields[i + 3] + "\" is not 1");
        seg.Entries.push_back(std::move(e));
      }
      seg.Ref = RefOf(f, row.Line, row.Line);
      if (IsServiceSegment(seg.Tag)) continue;
      if (!SegmentIdx.emplace(seg.Tag, R.Segments.size()).second)
        Fail(f, row.Line, "segment " + seg.Tag + " defined twice");
      R.Segments.push_back(std::move(seg));
    }
  }

  // One record a branch: the trunk ("INVOIC:1:911:UN::") and each group ("...::SG3").
  void ReadMessagesCsv(const sTextFile& f) {
    std::vector<sRow> rows = Rows(f, ';');
    std::set<std::string> done;
    // i and end bound a run of rows with the same message name. end moves on at least one row,
    // since rows[i] matches itself, so the loop advances. Rows named INVOIC, INVOIC, ORDERS,
    // INVOIC give the ranges [0,2) and [2,3); the fourth row then fails because its name is
    // already in done.
    for (std::size_t i = 0; i < rows.size();) {
      std::string name = MessageKey(f, rows[i])[0];
      std::size_t end = i;
      while (end < rows.size() && MessageKey(f, rows[end])[0] == name) ++end;
      if (!done.insert(name).second) Fail(f, rows[i].Line, "records of message " + name + " are not together");
      ReadMessageCsv(f, rows, i, end);
      i = end;
    }
  }

  // Callers may index parts 0 to 5, because any other count of parts fails here. Fields[0] exists
  // because SplitFields returns at least one field.
  static std::vector<std::string> MessageKey(const sTextFile& f, const sRow& row) {
    const std::string& k = row.Fields[0];
    std::vector<std::string> key = SplitKey(k);
    if (key.size() != 6 || key[0].size() != 6) Fail(f, row.Line, "bad message key \"" + k + "\"");
    return key;
  }

  // Collects the branches first and links them afterwards, so the trunk record may stand anywhere
  // among the rows of its message. The trunk goes into an optional and the groups into a map by
  // number, which is where a repeated record is caught. AddBranch then gets the trunk, the groups
  // and the set used, against which the groups are checked at the end.
  void ReadMessageCsv(const sTextFile& f, const std::vector<sRow>& rows, std::size_t first, std::size_t end) {
    sMessage msg;
    std::map<int, sBranch> groups;
    std::optional<sBranch> trunk;
    std::vector<std::string> firstKey;
    for (std::size_t r = first; r < end; ++r) {
      const sRow& row = rows[r];
      CheckRepeatedFields(f, row, 2, 3);
      std::vector<std::string> key = MessageKey(f, row);
      if (firstKey.empty()) firstKey = key;
      // Parts 1 to 4 must agree across the message. Part 5 is left out because it names the
      // branch: empty for the trunk, "SG3" for group 3.
      if (key[1] != firstKey[1] || key[2] != firstKey[2] || key[3] != firstKey[3] || key[4] != firstKey[4])
        Fail(f, row.Line, "message key \"" + row.Fields[0] + "\" differs from the first record of " + key[0]);
      sBranch branch;
      branch.Line = row.Line;
      branch.Items = ReadTableItems(f, row, TableNames());
      if (key[5].empty()) {
        if (trunk) Fail(f, row.Line, "message " + key[0] + " given twice");
        msg.Name = key[0];
        msg.Description = row.Fields[1];
        trunk = std::move(branch);
      } else {
        int n = GroupNumber(key[5]);
        if (n < 0) Fail(f, row.Line, "bad group \"" + key[5] + "\"");
        if (!groups.emplace(n, std::move(branch)).second) Fail(f, row.Line, "group " + key[5] + " given twice");
      }
    }
    if (!trunk) Fail(f, rows[first].Line, "message " + firstKey[0] + " without its main record");
    // Version and release come from kReleases and not from the key: for 91.1 they are "91" and
    // "1", whatever parts 1 and 2 of the key hold.
    msg.Version = Info.Version;
    msg.Rel = Info.Rel;
    msg.Ref = RefOf(f, rows[first].Line, rows[end - 1].Line);
    std::set<int> used;
    AddBranch(f, *trunk, groups, used, -1, msg, TableNames());
    for (const auto& [n, branch] : groups)
      if (!used.contains(n)) Fail(f, branch.Line, "group SG" + std::to_string(n) + " is not used");
    R.Messages.push_back(std::move(msg));
  }

  std::string SegmentName(std::string_view tag) const {
    auto it = SegmentIdx.find(tag);
    return it == SegmentIdx.end() ? ServiceSegmentName(tag) : R.Segments[it->second].Name;
  }

  sTableNames TableNames() const {
    // The two lambdas capture this, so the result must not outlive the reader. A service segment
    // counts as known although ReadSegmentsCsv never stores one.
    return {GroupNumber, [this](const std::string& id) { return SegmentIdx.contains(id) || IsServiceSegment(id); },
            [this](const std::string& id) { return SegmentName(id); }};
  }

  // ---------------------------------------------------------------------------------------
  // 88.1: the directory text. Each definition is a block closed by a line of dashes.

  static bool IsDashLine(std::string_view s) {
    std::string t = Trim(s);
    return t.size() >= 5 && t.find_first_not_of('-') == std::string::npos;
  }

  static int Indent(std::string_view s) {
    int n = 0;
    for (char c : s) {
      if (c == ' ')
        ++n;
      else if (c == '\t')
        n = (n / 8 + 1) * 8;
      else
        break;
    }
    return n;
  }

  // First line of chapter 3, which holds the definitions; chapters 1 and 2 are the
  // introduction and the indexes.
  static std::size_t DefinitionsStart(const sTextFile& f) {
    // The chapter number must stand in the first column. The row returned is the one after the
    // heading, so the heading itself is not read as text outside a definition.
    static const std::regex chapter3(R"(^3\s+[A-Z].*$)");
    for (std::size_t i = 0; i < f.Lines.size(); ++i)
      if (std::regex_match(f.Lines[i], chapter3)) return i + 1;
    Fail(f, 0, "no chapter 3 with the definitions");
  }

  // An element line: "5004  MONETARY AMOUNT   M  n..15", possibly with a remark after it.
  struct sElementLine {
    int No = -1;
    std::string Name;
    bool Mandatory = false;
    std::string Representation;
  };

  static bool MatchElementLine(std::string_view line, sElementLine& out) {
    // The name is matched lazily but ends only where a lone M or C is followed by a
    // representation, so a single C inside a name does not cut it short. "1004  DOCUMENT NUMBER  C
    // an..35" gives 1004, "DOCUMENT NUMBER", not mandatory and "an..35". out stays untouched when
    // the line does not match.
    static const std::regex re(R"(^\s*(?:Comp:\s*)?(\d{4})\s+(\S.*?)\s+([MC])\s+((?:an|a|n)(?:\.\.)?\d+)(?:\s.*)?$)");
    std::match_results<std::string_view::const_iterator> m;
    if (!std::regex_match(line.begin(), line.end(), m, re)) return false;
    out.No = ParseCount(m.str(1));
    out.Name = m.str(2);
    out.Mandatory = m.str(3) == "M";
    out.Representation = m.str(4);
    return true;
  }

  // A definition heading: "C002  DOCUMENT   88.1" or "BGM  BEGINNING OF MESSAGE   88.1".
  static bool MatchHeading(std::string_view line, const std::regex& re, std::string& code, std::string& name) {
    std::match_results<std::string_view::const_iterator> m;
    if (!std::regex_match(line.begin(), line.end(), m, re)) return false;
    code = m.str(1);
    name = m.str(2);
    return true;
  }

  static void AppendText(std::string& text, std::string_view more) {
    std::string t = Trim(more);
    if (t.empty()) return;
    if (!text.empty()) text += ' ';
    text += t;
  }

  // The element as this line shows it; several lines naming one element are merged.
  void NoteElement(const sTextFile& f, int row, const sElementLine& line) {
    if (IsServiceElement(line.No)) return;
    sElement el;
    el.No = line.No;
    el.Name = line.Name;
    if (!ParseRepresentation(line.Representation, el.Type, el.Max))
      Fail(f, row, "bad representation \"" + line.Representation + "\"");
    el.Ref = RefOf(f, row, row);
    // The first line seen supplies the entry and its source reference; later lines can only widen
    // it or improve its name. "an..17" followed by "an..35" leaves 35, and "n..3" followed by
    // "an..3" leaves AN with 3. Both listings share Derived, so the reference is to the composite
    // listing whenever the element occurs there.
    auto [it, added] = Derived.emplace(el.No, el);
    if (added) return;
    sElement& known = it->second;
    // A few lines give the same element different lengths; the widest holds every use.
    if (known.Type != el.Type) known.Type = eElementType::AN;
    known.Max = std::max(known.Max, el.Max);
    // Component lines give the name in mixed case, segment lines in capitals; prefer mixed case.
    if (IsCapitals(known.Name) && !IsCapitals(el.Name)) known.Name = el.Name;
  }

  // Walks the definitions of a listing: read gets each non-blank line of a definition,
  // close each line of dashes and at last the end of the file, with the row it stands
  // on and the last row read before it.
  static void WalkDefinitions(const sTextFile& f, const std::function<void(const std::string& line, int row)>& read,
                              const std::function<void(int row, int lastRead)>& close) {
    // Stays at the last line handed to read, so a definition's reference ends at its own text and
    // not at the blank lines or dashes after it.
    int lastRead = 0;
    for (std::size_t i = DefinitionsStart(f); i < f.Lines.size(); ++i) {
      const std::string& line = f.Lines[i];
      int row = static_cast<int>(i);
      if (Trim(line).empty()) continue;
      if (IsDashLine(line)) {
        close(row, lastRead);
        continue;
      }
      read(line, row);
      lastRead = row;
    }
    // The last definition may lack its closing dashes, so the end of the file closes it. If dashes
    // did close it, this call finds nothing open, and close has to accept that, as it must for two
    // lines of dashes in a row.
    close(static_cast<int>(f.Lines.size()) - 1, lastRead);
  }

  // The composite listing as far as it is read.
  struct sCompositeText {
    std::optional<sComposite> C;  // the definition being read
    bool InDesc = false;
    bool AfterComponent = false;  // a remark may follow a component line
  };

  void ReadCompositesText(const sTextFile& f) {
    sCompositeText text;
    WalkDefinitions(
        f, [&](const std::string& line, int row) { ReadCompositeLine(f, line, row, text); },
        [&](int row, int lastRead) { CloseCompositeText(f, row, lastRead, text); });
  }

  void ReadCompositeLine(const sTextFile& f, const std::string& line, int row, sCompositeText& text) {
    static const std::regex heading(R"(^\s*([A-Z]\d{3})\s+(\S.*?)\s+88\.1\s*$)");
    static const std::regex desc(R"(^\s*Desc:\s*(.*)$)");
    std::optional<sComposite>& c = text.C;
    std::string code, name;
    sElementLine el;
    std::smatch m;
    // The order of the tests decides what a line is. Component lines are tried before InDesc, so a
    // description ends at the first line that reads as a component, and until then a line no
    // pattern takes continues it. After a component such a line is passed over if it is indented;
    // in the first column it is an error.
    if (MatchHeading(line, heading, code, name)) {
      if (c) Fail(f, row, "composite " + c->Code + " not closed by a line of dashes");
      c.emplace();
      c->Code = code;
      c->Name = name;
      c->Ref = RefOf(f, row, row);
      text.InDesc = text.AfterComponent = false;
    } else if (!c) {
      Fail(f, row, "text outside a composite");
    } else if (std::regex_match(line, m, desc)) {
      AppendText(c->Description, m.str(1));
      text.InDesc = true;
    } else if (MatchElementLine(line, el)) {
      text.InDesc = false;
      text.AfterComponent = true;
      c->Components.push_back({el.No, el.Mandatory});
      NoteElement(f, row, el);
    } else if (text.InDesc) {
      AppendText(c->Description, line);
    } else if (text.AfterComponent && Indent(line) > 0) {
      // a remark on the component, such as "(includes container identification)"
    } else {
      Fail(f, row, "unexpected line in composite " + c->Code);
    }
  }

  void CloseCompositeText(const sTextFile& f, int row, int lastRead, sCompositeText& text) {
    std::optional<sComposite>& c = text.C;
    if (!c) return;
    if (c->Components.empty()) Fail(f, row, "composite " + c->Code + " without components");
    c->Ref.EndRow = lastRead;
    if (!IsServiceComposite(c->Code)) {
      if (!CompositeIdx.emplace(c->Code, R.Composites.size()).second)
        Fail(f, c->Ref.StartRow, "composite " + c->Code + " defined twice");
      R.Composites.push_back(std::move(*c));
    }
    // Needed for service composites too: while c holds a value, the next heading counts as an
    // unclosed definition.
    c.reset();
  }

  // The segment listing as far as it is read.
  struct sSegmentText {
    std::optional<sSegment> Seg;       // the definition being read
    std::optional<sComposite> Listed;  // a composite defined by this segment's lines
    bool InComposite = false;
    bool InFunction = false;
  };

  // A segment lists its positions; a composite's components follow its line. Positions
  // are named in capitals, components in mixed case; the indentation is no guide (QVA
  // sets both alike). A composite the composite listing lacks is taken from here.
  void ReadSegmentsText(const sTextFile& f) {
    sSegmentText text;
    WalkDefinitions(
        f, [&](const std::string& line, int row) { ReadSegmentLine(f, line, row, text); },
        [&](int row, int lastRead) { CloseSegmentText(f, row, lastRead, text); });
  }

  void ReadSegmentLine(const sTextFile& f, const std::string& line, int row, sSegmentText& text) {
    static const std::regex heading(R"(^\s*([A-Z]{3})\s+(\S.*?)\s+88\.1\s*$)");
    static const std::regex function(R"(^\s*Function:\s*(.*)$)");
    static const std::regex composite(R"(^\s*([A-Z]\d{3})\s+(\S.*?)\s+([MC])\s*$)");
    std::optional<sSegment>& seg = text.Seg;
    std::string tag, name;
    sElementLine el;
    std::smatch m;
    // A composite position ends with its status, while an element line has a representation after
    // it, which keeps the two apart. Function text is tried last: it runs on until a position
    // line, whose handler clears InFunction.
    if (MatchHeading(line, heading, tag, name)) {
      if (seg) Fail(f, row, "segment " + seg->Tag + " not closed by a line of dashes");
      seg.emplace();
      seg->Tag = tag;
      seg->Name = name;
      seg->Ref = RefOf(f, row, row);
      text.InFunction = false;
    } else if (!seg) {
      Fail(f, row, "text outside a segment");
    } else if (std::regex_match(line, m, function)) {
      AppendText(seg->Function, m.str(1));
      text.InFunction = true;
    } else if (std::regex_match(line, m, composite)) {
      ReadCompositePosition(f, row, m.str(1), m.str(2), m.str(3) == "M", text);
    } else if (MatchElementLine(line, el)) {
      ReadElementLine(f, row, el, text);
    } else if (text.InFunction) {
      AppendText(seg->Function, line);
    } else {
      Fail(f, row, "unexpected line in segment " + seg->Tag);
    }
  }

  void ReadCompositePosition(const sTextFile& f, int row, const std::string& code, const std::string& name,
                             bool mandatory, sSegmentText& text) {
    // Has to come first: it stores the composite that the previous position was collecting and
    // clears InComposite, which is set again below. A composite named twice in one segment is thus
    // already in CompositeIdx the second time and is not collected again.
    CloseListedComposite(f, text);
    text.InFunction = false;
    text.InComposite = true;
    sSegmentEntry e;
    e.CompositeCode = code;
    e.Mandatory = mandatory;
    // For a composite that is already known Listed stays empty, and its component lines then add
    // only to Derived through NoteElement.
    if (!IsServiceSegment(text.Seg->Tag) && !CompositeIdx.contains(code)) {
      text.Listed.emplace();
      text.Listed->Code = code;
      text.Listed->Name = name;
      text.Listed->Ref = RefOf(f, row, row);
    }
    text.Seg->Entries.push_back(std::move(e));
  }

  // A position of its own, or a component of the composite position above it.
  void ReadElementLine(const sTextFile& f, int row, const sElementLine& el, sSegmentText& text) {
    text.InFunction = false;
    NoteElement(f, row, el);
    // Capitals make the line a position, which also ends the composite above it. A mixed-case line
    // is a component, and without a composite position before it there is nothing it could belong
    // to.
    if (IsCapitals(el.Name)) {
      CloseListedComposite(f, text);
      sSegmentEntry e;
      e.ElementNo = el.No;
      e.Mandatory = el.Mandatory;
      text.Seg->Entries.push_back(std::move(e));
    } else if (!text.InComposite) {
      Fail(f, row, "component line outside a composite");
    } else if (text.Listed) {
      text.Listed->Components.push_back({el.No, el.Mandatory});
      text.Listed->Ref.EndRow = row;
    }
  }

  void CloseListedComposite(const sTextFile& f, sSegmentText& text) {
    std::optional<sComposite>& listed = text.Listed;
    if (listed) {
      if (listed->Components.empty())
        Fail(f, listed->Ref.StartRow, "composite " + listed->Code + " without components");
      // The result of emplace needs no test: Listed is filled only for a code that CompositeIdx
      // lacks, and no other composite is indexed until Listed is closed.
      CompositeIdx.emplace(listed->Code, R.Composites.size());
      R.Composites.push_back(std::move(*listed));
      listed.reset();
    }
    text.InComposite = false;
  }

  void CloseSegmentText(const sTextFile& f, int row, int lastRead, sSegmentText& text) {
    CloseListedComposite(f, text);
    std::optional<sSegment>& seg = text.Seg;
    if (!seg) return;
    // This check also protects the test below: all_of is true for an empty list, so a segment
    // without entries would count as a service segment and be dropped silently.
    if (seg->Entries.empty()) Fail(f, row, "segment " + seg->Tag + " without data elements");
    seg->Ref.EndRow = lastRead;
    // TXT holds only service elements: a service segment though its tag does not say so.
    bool service =
        IsServiceSegment(seg->Tag) || std::all_of(seg->Entries.begin(), seg->Entries.end(), [](const sSegmentEntry& e) {
          return e.CompositeCode.empty() ? IsServiceElement(e.ElementNo) : IsServiceComposite(e.CompositeCode);
        });
    if (!service) {
      if (!SegmentIdx.emplace(seg->Tag, R.Segments.size()).second)
        Fail(f, seg->Ref.StartRow, "segment " + seg->Tag + " defined twice");
      R.Segments.push_back(std::move(*seg));
    }
    seg.reset();
  }

  // Derived is ordered by number, so the elements of the text path are stored in ascending order
  // however the listings named them. It has to run after both listings: an element noted later
  // would go into the emptied map and never reach R.
  void FinishDerivedElements() {
    for (auto& [no, el] : Derived) {
      ElementIdx.emplace(no, R.Elements.size());
      R.Elements.push_back(std::move(el));
    }
    Derived.clear();
  }

  // The message: its identification in the introduction, then the segment table.
  void ReadMessageText(const sTextFile& f) {
    sMessage msg;
    std::size_t tableStart = ReadMessageIntro(f, msg);
    if (msg.Name.size() != 6) Fail(f, 0, "no message type");
    // The document states its own version and release, so they are compared here instead of being
    // filled in from Info: 88.1 accepts only "88" and "1".
    if (msg.Version != Info.Version || msg.Rel != Info.Rel)
      Fail(f, 0, "message version " + msg.Version + ":" + msg.Rel + " does not belong to release " + Info.Name);
    if (!tableStart) Fail(f, 0, "no segment table");
    int lastRow = LastTextRow(f);
    ReadSegmentTableText(f, tableStart, lastRow, msg);
    msg.Ref = RefOf(f, 0, lastRow);
    R.Messages.push_back(std::move(msg));
  }

  // Title, type, version and release; returns the first line of the segment table, or 0.
  static std::size_t ReadMessageIntro(const sTextFile& f, sMessage& msg) {
    static const std::regex ident(R"(^\s*Message (type|version number|release number)\s*:\s*(\S+)\s*$)");
    static const std::regex title(R"(^\s*([A-Z][A-Z ]*[A-Z])\s*:\s*UNSM\b.*$)");
    for (std::size_t i = 0; i < f.Lines.size(); ++i) {
      std::smatch m;
      const std::string& line = f.Lines[i];
      // The first title line wins, while a later type, version or release line replaces an earlier
      // one. "INVOICE MESSAGE : UNSM" gives "INVOICE MESSAGE"; without a title line no description
      // is set and nothing fails.
      if (msg.Description.empty() && std::regex_match(line, m, title)) msg.Description = m.str(1);
      if (std::regex_match(line, m, ident)) {
        if (m.str(1) == "type") msg.Name = m.str(2);
        if (m.str(1) == "version number") msg.Version = m.str(2);
        if (m.str(1) == "release number") msg.Rel = m.str(2);
      }
      // i + 1 is at least 1, which leaves 0 free to mean that no table was found. The words must
      // end the line, so a contents entry with a page number after them is passed over.
      if (Trim(line).ends_with("Message structure, Segment table")) return i + 1;
    }
    return 0;
  }

  static int LastTextRow(const sTextFile& f) {
    for (std::size_t i = f.Lines.size(); i > 0; --i)
      if (!Trim(f.Lines[i - 1]).empty()) return static_cast<int>(i - 1);
    return 0;
  }

  // "--- Segment group n ---- C 20 --!" opens a group and each '!' in the run of dashes
  // after a segment line's repetition closes one. The table ends at the next chapter.
  void ReadSegmentTableText(const sTextFile& f, std::size_t tableStart, int lastRow, sMessage& msg) const {
    static const std::regex groupLine(R"(^-+\s*Segment group\s+(\d+)\s*-+\s*([MC])\s+(\d+|R)\s*-+!.*$)");
    static const std::regex segLine(R"(^([A-Z]{3})\s+(\S.*?)\s+([MC])\s+(\d+)(.*)$)");
    static const std::regex chapter(R"(^\d+(\.\d+)*\s.*)");
    // Indexes into msg.Entries of the groups still open, outermost first. The last one is the
    // parent of the next entry.
    std::vector<int> open;
    int lastGroup = 0;
    for (std::size_t i = tableStart; i < f.Lines.size(); ++i) {
      const std::string& line = f.Lines[i];
      int row = static_cast<int>(i);
      std::string t = Trim(line);
      if (t.empty() || t.find_first_not_of("! ") == std::string::npos) continue;
      std::smatch m;
      sMessageEntry e;
      // Taken before the line is interpreted: a group line gets the group around it as parent, not
      // itself, and a segment line that closes its group still belongs to it. If a group without
      // an outer one is entry 4, a segment ending in "-----!" gets parent 4 and the entry after it
      // gets -1.
      e.Parent = open.empty() ? -1 : open.back();
      if (std::regex_match(line, m, groupLine)) {
        e.Group = ParseCount(m.str(1));
        if (e.Group != lastGroup + 1) Fail(f, row, "segment group " + m.str(1) + " out of order");
        lastGroup = e.Group;
        e.Description = "Segment group " + m.str(1);
        e.Mandatory = m.str(2) == "M";
        // "R" becomes 9999, so the test for a positive repetition below holds for open groups too.
        e.Max = m.str(3) == "R" ? kOpenRepeats : ParseCount(m.str(3));
        open.push_back(static_cast<int>(msg.Entries.size()));
      } else if (std::regex_match(line, m, segLine)) {
        e.Tag = m.str(1);
        e.Description = m.str(2);
        e.Mandatory = m.str(3) == "M";
        e.Max = ParseCount(m.str(4));
        if (!SegmentIdx.contains(e.Tag) && !IsServiceSegment(e.Tag)) Fail(f, row, "unknown segment \"" + e.Tag + "\"");
        CloseGroups(f, row, m.str(5), open);
      } else if (std::regex_match(t, chapter)) {
        break;
      } else {
        Fail(f, row, "unexpected line in the segment table");
      }
      // Rejects 0 and also -1, which ParseCount returns for a number of more than nine digits.
      if (e.Max <= 0) Fail(f, row, "bad repetition");
      msg.Entries.push_back(std::move(e));
    }
    if (!open.empty())
      Fail(f, lastRow, "segment group " + std::to_string(msg.Entries[open.back()].Group) + " is not closed");
    if (msg.Entries.empty()) Fail(f, tableStart, "empty segment table");
  }

  // after: what follows a segment line's repetition. "-----!--!" closes two groups; in
  // "-----!  !" the second '!' is the frame of an outer one.
  static void CloseGroups(const sTextFile& f, int row, const std::string& after, std::vector<int>& open) {
    std::string rest = Trim(after);
    // Keeps the first unbroken run only. With open holding entries 2 and 5, "-----!--!" counts two
    // marks and empties it, while "-----!  !" counts one and leaves 2, since resize drops the
    // innermost group first.
    rest = rest.substr(0, rest.find_first_of(" \t"));
    if (!rest.starts_with('-')) return;
    auto closed = static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '!'));
    if (closed == 0 || closed > open.size()) Fail(f, row, "closes more segment groups than are open");
    open.resize(open.size() - closed);
  }

  tSourceFiles Files;
  const sEarlyRelease& Info;
  sRelease R;
  // The maps hold positions and not pointers, because the vectors in R may move their contents as
  // they grow. Definitions are only appended, so a stored position stays right.
  std::map<int, std::size_t> ElementIdx;
  std::map<std::string, std::size_t, std::less<>> CompositeIdx, SegmentIdx;
  std::map<int, sElement> Derived;  // 88.1: elements gathered from the listings
};

}  // namespace

const std::vector<std::string>& EarlyReleaseNames() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The names keep the order of kReleases.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const auto& r : kReleases) v.emplace_back(r.Name);
    return v;
  }();
  return names;
}

sRelease ReadEarlyRelease(const std::filesystem::path& releaseDir, const std::string& releaseName) {
  return ReadEarlyRelease(FolderFiles(releaseDir), releaseName);
}

sRelease ReadEarlyRelease(const tSourceFiles& files, const std::string& releaseName) {
  // The comparison is exact, so "S.93A" is found and "s.93a" is not. A name outside the table
  // throws before any source file is asked for.
  for (const auto& r : kReleases)
    if (releaseName == r.Name) return tEarlyReader(files, r).Read();
  throw tSourceError(releaseName, 0, "not an early release");
}

}  // namespace velmora::dircompile
