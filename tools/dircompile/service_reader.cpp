/*
 * Reads the service tables and their XML texts into releases: a full base release with elements,
 * composites, segments, the CONTRL message and code lists, and reduced ones that keep only the
 * envelope segments of other syntax versions. Elements are read before composites, composites
 * before segments and segments before the message, because each step checks its references in the
 * index maps filled by the steps before. Malformed, duplicate or unresolved entries throw
 * tSourceError with the file and, where one applies, the line. A reader gathers everything in one
 * release and moves it out at the end, so each release needs a reader of its own.
 */
#include "service_reader.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "csv_fields.h"
#include "message_table.h"
#include "service_xml.h"

namespace velmora::dircompile {

namespace {

// The tables of one syntax version: elements, composites and segments, and the descriptions of
// elements, composites and segments with the segment tables that fill positions the segment CSV
// leaves out.
struct sServiceTables {
  // Paths are relative to the service folder. The first three are ';'-separated tables, the last
  // three XML documents.
  const char* Elements;
  const char* Composites;
  const char* Segments;
  const char* ElementTexts;
  const char* CompositeTexts;
  const char* SegmentTexts;
};

// Syntax version 4 (4.0): the base release.
constexpr sServiceTables kVersion4 = {
    "edi4r-iso9735/SDED.40000.csv",
    "edi4r-iso9735/SDCD.40000.csv",
    "edi4r-iso9735/SDSD.40000.csv",
    "pydifact/xml/v400/data/data_elements.xml",
    "pydifact/xml/v400/data/composite_data_elements.xml",
    "pydifact/xml/v400/data/simple_segments.xml",
};
// Syntax version 3, whose service segments versions 1 and 2 share but for the types of two
// components of S009 (numeric there: read as the text that partners send for them).
constexpr sServiceTables kVersion3 = {
    "edi4r-iso9735/SDED.30000.csv",
    "edi4r-iso9735/SDCD.30000.csv",
    "edi4r-iso9735/SDSD.30000.csv",
    "pydifact/xml/v300/data/data_elements.xml",
    "pydifact/xml/v300/data/composite_data_elements.xml",
    "pydifact/xml/v300/data/simple_segments.xml",
};
// Syntax version 4.1 (S001 gains its syntax release number, 0076); the 4.0 texts describe it.
constexpr sServiceTables kVersion41 = {
    "edi4r-iso9735/SDED.40100.csv",
    "edi4r-iso9735/SDCD.40100.csv",
    "edi4r-iso9735/SDSD.40100.csv",
    "pydifact/xml/v400/data/data_elements.xml",
    "pydifact/xml/v400/data/composite_data_elements.xml",
    "pydifact/xml/v400/data/simple_segments.xml",
};
// Read only for the base release; the other syntax versions get no messages.
constexpr const char* kMessagesCsv = "edi4r-iso9735/SDMD.40000.csv";
// The service code lists.
constexpr const char* kCodesXml = "pydifact/xml/v402/data/data_elements.xml";

// The service segments that differ between syntax versions.
constexpr std::string_view kEnvelopeTags[] = {"UNB", "UNG", "UNH", "UNT", "UNE", "UNZ"};

constexpr std::string_view kMessageName = "CONTRL";

// Holds the release being filled and, for each kind of definition, a map from its key to its place
// in the release's list. Use one object for a single Read or ReadEnvelope call.
class tServiceReader {
 public:
  explicit tServiceReader(tSourceFiles files) : Files(std::move(files)) {}

  sRelease Read() {
    R.Name = "Base";
    R.Year = -1;
    R.Revision = "1";
    R.Suffix = "";
    R.IsBase = true;
    R.IsVDA = false;

    // Loaded together with the other tables but parsed only after them, because the items of the
    // message are checked against the segments already read.
    sTextFile messages;
    ReadTables(kVersion4, &messages);
    sTextFile codes = AddFile(kCodesXml);
    sXmlElement codeXml = ParseRoot(codes, "data_elements");
    ReadMessage(messages);
    // Must come after ReadTables: codes are kept only for elements already in ElementIdx.
    ReadCodes(codeXml, codes);
    return std::move(R);
  }

  // The service segments of the envelope alone, as the tables of another syntax version give them.
  sRelease ReadEnvelope(const char* name, int syntax, const sServiceTables& tables) {
    R.Name = name;
    R.Year = -1;
    R.Revision = "1";
    R.ServiceSyntax = syntax;
    // The complete tables are read and checked before the cut, so an error in a segment that would
    // be dropped still stops the run.
    ReadTables(tables);
    KeepEnvelope();
    return std::move(R);
  }

 private:
  // messages: the message table as well, its file listed after the segment table's.
  void ReadTables(const sServiceTables& t, sTextFile* messages = nullptr) {
    // The order of these calls is the order in which the files are added to the release. All are
    // loaded and the XML parsed before the first table row is interpreted.
    sTextFile elements = AddFile(t.Elements);
    sTextFile composites = AddFile(t.Composites);
    sTextFile segments = AddFile(t.Segments);
    if (messages) *messages = AddFile(kMessagesCsv);
    sTextFile elementTexts = AddFile(t.ElementTexts);
    sTextFile compositeTexts = AddFile(t.CompositeTexts);
    sTextFile segmentTexts = AddFile(t.SegmentTexts);
    sXmlElement elementXml = ParseRoot(elementTexts, "data_elements");
    sXmlElement compositeXml = ParseRoot(compositeTexts, "composite_data_elements");
    sXmlElement segmentXml = ParseRoot(segmentTexts, "segments");
    // This order is required: composites look up elements, and segments look up both. Descriptions
    // come last because they are written into entries that must already exist.
    ReadElements(elements);
    ReadComposites(composites);
    ReadSegments(segments, segmentXml, segmentTexts);
    AddDescriptions(elementXml, compositeXml);
  }

  // Drops every segment but those of the envelope, and the composites and elements they do not use.
  void KeepEnvelope() {
    std::erase_if(R.Segments, [](const sSegment& seg) {
      return std::find(std::begin(kEnvelopeTags), std::end(kEnvelopeTags), seg.Tag) == std::end(kEnvelopeTags);
    });
    // What the remaining segments use. An element counts as used when a segment names it directly
    // or when a kept composite contains it.
    std::set<std::string> composites;
    std::set<int> elements;
    for (const sSegment& seg : R.Segments)
      for (const sSegmentEntry& e : seg.Entries) {
        if (e.CompositeCode.empty())
          elements.insert(e.ElementNo);
        else
          composites.insert(e.CompositeCode);
      }
    // Composites go before their components are collected; otherwise elements used only by dropped
    // composites would survive.
    std::erase_if(R.Composites, [&](const sComposite& c) { return !composites.contains(c.Code); });
    for (const sComposite& c : R.Composites)
      for (const sComponent& comp : c.Components) elements.insert(comp.ElementNo);
    std::erase_if(R.Elements, [&](const sElement& el) { return !elements.contains(el.No); });
    // The maps hold positions in the lists just shortened. If the first element is erased, the
    // second moves from 1 to 0 and its stored position is wrong, so the maps are emptied.
    ElementIdx.clear();
    CompositeIdx.clear();
    SegmentIdx.clear();
  }

  // The prefix is only part of the name shown in errors and in the release's file list; the file
  // itself is looked up by the path without it.
  sTextFile AddFile(const char* relative) {
    return LoadTextFile(Files, relative, std::string("service/") + relative, eSourceEncoding::Utf8OrCp1252, R);
  }

  static sXmlElement ParseRoot(const sTextFile& f, std::string_view rootName) {
    sXmlElement root = ParseXmlDocument(f.Text, f.Name);
    // Catches a well-formed document of the wrong kind, which would otherwise yield no entries
    // without any error.
    if (root.Name != rootName)
      throw tSourceError(f.Name, root.StartRow + 1,
                         "root element is <" + root.Name + ">, expected <" + std::string(rootName) + ">");
    return root;
  }

  // Both rows are 0-based and inclusive; a table row passes the same number twice.
  sSourceRef RefOf(const sTextFile& f, int first, int last) const { return {f.FileIdx, first, last}; }

  void ReadElements(const sTextFile& f) {
    for (const sRow& row : Rows(f, ';')) {
      // The fields are number, representation, status and name. A ';' closing the line does not
      // count as a fifth field.
      if (row.Fields.size() != 4)
        throw tSourceError(f.Name, row.Line + 1, "expected 4 fields, found " + std::to_string(row.Fields.size()));
      sElement el;
      el.No = ParseElementNo(row.Fields[0]);
      if (el.No < 0) throw tSourceError(f.Name, row.Line + 1, "bad element number \"" + row.Fields[0] + "\"");
      if (!ParseRepresentation(row.Fields[1], el.Type, el.Max))
        throw tSourceError(f.Name, row.Line + 1, "bad representation \"" + row.Fields[1] + "\"");
      el.Mandatory = ParseStatus(f, row.Line, row.Fields[2]);
      el.Name = row.Fields[3];
      el.Ref = RefOf(f, row.Line, row.Line);
      // The current list size is the place the element is about to get, so the map entry is made
      // just before the push. A failed insertion means the number was already there.
      if (!ElementIdx.emplace(el.No, R.Elements.size()).second)
        throw tSourceError(f.Name, row.Line + 1, "element " + row.Fields[0] + " defined twice");
      R.Elements.push_back(std::move(el));
    }
  }

  // Turns an element number into its integer and makes sure ReadElements has stored it. A
  // malformed number and an undefined one give the same error.
  int CheckedElement(const sTextFile& f, const sRow& row, const std::string& id) const {
    int no = ParseElementNo(id);
    if (no < 0 || !ElementIdx.contains(no)) throw tSourceError(f.Name, row.Line + 1, "unknown element \"" + id + "\"");
    return no;
  }

  // Position numbers run 010, 020, ...; returns the 1-based place.
  static int ParsePosition(const sTextFile& f, const sRow& row, const std::string& s, int previous) {
    // After place 0, "010" gives 1. After place 1, "030" gives 3, and the caller must deal with
    // the gap. "015", "000", a repeated or falling position and text that is not a number all
    // fail; ParseCount's -1 is caught by the first test.
    int pos = ParseCount(s);
    if (pos <= 0 || pos % 10 != 0 || pos / 10 <= previous)
      throw tSourceError(f.Name, row.Line + 1, "bad position \"" + s + "\"");
    return pos / 10;
  }

  void ReadComposites(const sTextFile& f) {
    for (const sRow& row : Rows(f, ';')) {
      // Two lead fields, code and name, then groups of four: position, element, status and
      // representation. The check lets the loop read up to i + 3 without testing the length again.
      CheckRepeatedFields(f, row, 2, 4);
      sComposite c;
      c.Code = row.Fields[0];
      if (!IsCompositeCode(c.Code)) throw tSourceError(f.Name, row.Line + 1, "bad composite code \"" + c.Code + "\"");
      c.Name = row.Fields[1];
      int place = 0;
      for (std::size_t i = 2; i < row.Fields.size(); i += 4) {
        int next = ParsePosition(f, row, row.Fields[i], place);
        // Unlike in segments, a gap is an error here: no other table is consulted to fill it.
        if (next != place + 1)
          throw tSourceError(f.Name, row.Line + 1, "component position missing before " + row.Fields[i]);
        place = next;
        sComponent comp;
        comp.ElementNo = CheckedElement(f, row, row.Fields[i + 1]);
        comp.Mandatory = ParseStatus(f, row.Line, row.Fields[i + 2]);
        // The representation is parsed only to reject a malformed one; type and length are then
        // dropped, as the element's own definition supplies them.
        eElementType type = eElementType::Unknown;
        int max = 0;
        if (!ParseRepresentation(row.Fields[i + 3], type, max))
          throw tSourceError(f.Name, row.Line + 1, "bad representation \"" + row.Fields[i + 3] + "\"");
        c.Components.push_back(comp);
      }
      c.Ref = RefOf(f, row.Line, row.Line);
      if (!CompositeIdx.emplace(c.Code, R.Composites.size()).second)
        throw tSourceError(f.Name, row.Line + 1, "composite " + c.Code + " defined twice");
      R.Composites.push_back(std::move(c));
    }
  }

  // The form of the id decides: a capital letter and three digits is a composite, anything else
  // must be a known element number. An empty CompositeCode therefore marks an element entry, which
  // KeepEnvelope relies on. The file and row serve only to place errors.
  sSegmentEntry EntryFor(const sTextFile& f, const sRow& row, const std::string& id, bool mandatory) const {
    sSegmentEntry e;
    e.Mandatory = mandatory;
    if (IsCompositeCode(id)) {
      if (!CompositeIdx.contains(id)) throw tSourceError(f.Name, row.Line + 1, "unknown composite \"" + id + "\"");
      e.CompositeCode = id;
    } else {
      e.ElementNo = CheckedElement(f, row, id);
    }
    return e;
  }

  // The segment CSV leaves out some positions (their numbers are skipped); the
  // XML segment table, which lists every position in order, supplies them.
  void ReadSegments(const sTextFile& f, const sXmlElement& xml, const sTextFile& xmlFile) {
    // The pointers lead into the children of xml, which the caller keeps alive for the whole call.
    // If an id occurs twice, the first one stays.
    std::map<std::string, const sXmlElement*, std::less<>> xmlSegments;
    for (const sXmlElement& s : xml.Children)
      if (s.Name == "segment") xmlSegments.emplace(s.AttributeOr("id"), &s);

    for (const sRow& row : Rows(f, ';')) {
      CheckRepeatedFields(f, row, 2, 4);
      sSegment seg;
      seg.Tag = row.Fields[0];
      if (seg.Tag.size() != 3) throw tSourceError(f.Name, row.Line + 1, "bad segment tag \"" + seg.Tag + "\"");
      seg.Name = row.Fields[1];
      auto found = xmlSegments.find(seg.Tag);
      const sXmlElement* other = found == xmlSegments.end() ? nullptr : found->second;
      // A segment absent from the XML is accepted and merely has no function text, as long as its
      // positions have no gaps.
      if (other) seg.Function = Trim(other->AttributeOr("desc"));

      // Gives the XML child at a 1-based place, or nullptr if the XML lacks the segment or the
      // place is out of range.
      auto otherId = [&](int place) -> const sXmlElement* {
        if (!other || place < 1 || place > static_cast<int>(other->Children.size())) return nullptr;
        return &other->Children[static_cast<std::size_t>(place - 1)];
      };

      int place = 0;
      for (std::size_t i = 2; i < row.Fields.size(); i += 4) {
        int next = ParsePosition(f, row, row.Fields[i], place);
        const std::string& id = row.Fields[i + 1];
        bool mandatory = ParseStatus(f, row.Line, row.Fields[i + 2]);
        // The repetition must be a positive number, but its value is only checked and does not go
        // into the entry.
        if (ParseCount(row.Fields[i + 3]) <= 0)
          throw tSourceError(f.Name, row.Line + 1, "bad repetition \"" + row.Fields[i + 3] + "\"");
        // For example, a row going from 010 to 040 has place 1 and next 4. The fourth XML child
        // must have the same id as the row's field; then children 2 and 3 supply the two missing
        // entries.
        if (next != place + 1) {
          // Both tables must agree on the position after the gap, else the XML
          // table cannot be trusted to fill it.
          const sXmlElement* after = otherId(next);
          if (!after || after->AttributeOr("id") != id)
            throw tSourceError(f.Name, row.Line + 1, "positions before " + row.Fields[i] + " are missing");
          // The filler cannot be null here: the later place next was found, so every place before
          // it exists too.
          for (int missing = place + 1; missing < next; ++missing) {
            const sXmlElement* filler = otherId(missing);
            // The made-up row carries the XML line, so an unknown id is reported in the XML file
            // and not in the table. Any value of required other than "true" makes the entry
            // optional.
            seg.Entries.push_back(EntryFor(xmlFile, sRow{filler->StartRow, {}}, filler->AttributeOr("id"),
                                           filler->AttributeOr("required") == "true"));
          }
        }
        place = next;
        // Added after any fillers, so the entries stay in position order.
        seg.Entries.push_back(EntryFor(f, row, id, mandatory));
      }
      seg.Ref = RefOf(f, row.Line, row.Line);
      if (!SegmentIdx.emplace(seg.Tag, R.Segments.size()).second)
        throw tSourceError(f.Name, row.Line + 1, "segment " + seg.Tag + " defined twice");
      R.Segments.push_back(std::move(seg));
    }
  }

  // The message's own table and its group tables, as the records give them.
  struct sMessageRecords {
    // Empty until the message's own record is met, which shows both a missing and a repeated one.
    std::optional<sBranch> Top;
    // Keyed by group number, so the group records may come in any order, even before the message's
    // own.
    std::map<int, sBranch> Groups;
    std::string Version, Release;
    int First = -1, Last = -1;  // lines of the first and the last record
  };

  void ReadMessage(const sTextFile& f) {
    sMessageRecords records = CollectMessageRecords(f);
    if (!records.Top) throw tSourceError(f.Name, 0, "no " + std::string(kMessageName) + " message");
    R.Messages.push_back(AssembleMessage(f, records));
  }

  // The file also holds the security messages (AUTACK, KEYMAN); only CONTRL is read.
  sMessageRecords CollectMessageRecords(const sTextFile& f) const {
    sMessageRecords records;
    for (const sRow& row : Rows(f, ';')) {
      // Checked for every row, so a malformed record of another message also stops the run. After
      // key and description come groups of id, status and repetition.
      CheckRepeatedFields(f, row, 2, 3);
      const std::string& k = row.Fields[0];
      std::vector<std::string> key = SplitKey(k);
      // A key like "INVOIC:1:911:UN::SG3" has six parts, the fifth one empty. The sixth is the
      // group, and it is empty in the message's own record.
      if (key.size() != 6) throw tSourceError(f.Name, row.Line + 1, "bad message key \"" + k + "\"");
      if (key[0] == kMessageName) AddMessageRecord(f, row, key, records);
    }
    return records;
  }

  void AddMessageRecord(const sTextFile& f, const sRow& row, const std::vector<std::string>& key,
                        sMessageRecords& records) const {
    sBranch table;
    table.Line = row.Line;
    table.Description = row.Fields[1];
    // Needs SegmentIdx to be filled, since TableNames answers from it.
    table.Items = ReadTableItems(f, row, TableNames());
    if (records.First < 0) records.First = row.Line;
    records.Last = row.Line;
    if (key[5].empty()) {
      if (records.Top) throw tSourceError(f.Name, row.Line + 1, "message table given twice");
      // Version and release come from the message's own record alone; those in the group keys are
      // not compared with them.
      records.Version = key[1];
      records.Release = key[2];
      records.Top = std::move(table);
    } else {
      int n = GroupNumber(key[5]);
      if (n < 0) throw tSourceError(f.Name, row.Line + 1, "bad group \"" + key[5] + "\"");
      if (!records.Groups.emplace(n, std::move(table)).second)
        throw tSourceError(f.Name, row.Line + 1, "group " + key[5] + " given twice");
    }
  }

  // Needs records.Top to be set, which ReadMessage checks first.
  sMessage AssembleMessage(const sTextFile& f, const sMessageRecords& records) const {
    sMessage msg;
    msg.Name = kMessageName;
    msg.Description = records.Top->Description;
    msg.Version = records.Version;
    msg.Rel = records.Release;
    msg.Ref = RefOf(f, records.First, records.Last);
    std::set<int> used;
    // Starts at the top level with parent -1; AddBranch places the items of each group right after
    // the group's entry.
    AddBranch(f, *records.Top, records.Groups, used, -1, msg, TableNames());
    return msg;
  }

  // "SG3" gives 3; "SGx" and a plain segment tag such as "UCI" give -1.
  static int GroupNumber(std::string_view id) { return id.starts_with("SG") ? ParseCount(id.substr(2)) : -1; }

  sTableNames TableNames() const {
    // Both functions use this reader, so the result must not outlive it. The name lookup throws
    // for an unknown tag, so IsSegment has to be asked first.
    return {GroupNumber, [this](const std::string& id) { return SegmentIdx.contains(id); },
            [this](const std::string& id) { return R.Segments[SegmentIdx.at(id)].Name; }};
  }

  void AddDescriptions(const sXmlElement& elements, const sXmlElement& composites) {
    for (const sXmlElement& x : elements.Children) {
      // A malformed id becomes -1, which is never in the map because ReadElements rejects it. XML
      // entries without a counterpart in the tables are passed over.
      auto it = ElementIdx.find(ParseElementNo(x.AttributeOr("id")));
      if (x.Name == "data_element" && it != ElementIdx.end())
        R.Elements[it->second].Description = Trim(x.AttributeOr("desc"));
    }
    for (const sXmlElement& x : composites.Children) {
      auto it = CompositeIdx.find(x.AttributeOr("id"));
      if (x.Name == "composite_data_element" && it != CompositeIdx.end())
        R.Composites[it->second].Description = Trim(x.AttributeOr("desc"));
    }
  }

  // Code lists of the elements this release defines, in the order of the file.
  void ReadCodes(const sXmlElement& root, const sTextFile& f) {
    for (const sXmlElement& x : root.Children) {
      if (x.Name != "data_element") continue;
      int no = ParseElementNo(x.AttributeOr("id"));
      // Tested before the next check, so a malformed number is an error while a valid number this
      // release does not define is just skipped.
      if (no < 0) throw tSourceError(f.Name, x.StartRow + 1, "bad element number \"" + x.AttributeOr("id") + "\"");
      if (!ElementIdx.contains(no)) continue;
      // Started anew for each element, because the same code value may appear in the lists of
      // different elements.
      std::set<std::string> seen;
      for (const sXmlElement& c : x.Children) {
        if (c.Name != "code") continue;
        sCode code;
        code.ElementNo = no;
        code.Value = Trim(c.AttributeOr("id"));
        if (code.Value.empty()) throw tSourceError(f.Name, c.StartRow + 1, "code without a value");
        if (!seen.insert(code.Value).second)
          throw tSourceError(f.Name, c.StartRow + 1, "code " + code.Value + " given twice");
        code.Name = Trim(c.AttributeOr("title"));
        code.Description = Trim(c.AttributeOr("desc"));
        // Covers the whole XML element, which may run over several lines.
        code.Ref = RefOf(f, c.StartRow, c.EndRow);
        R.Codes.push_back(std::move(code));
      }
    }
  }

  tSourceFiles Files;
  sRelease R;
  // Element number to its place in R.Elements; the two maps below do the same for composite codes
  // and segment tags. They are valid only while nothing is removed from those lists.
  std::map<int, std::size_t> ElementIdx;
  std::map<std::string, std::size_t, std::less<>> CompositeIdx, SegmentIdx;
};

}  // namespace

sRelease ReadServiceDirectory(const std::filesystem::path& serviceDir) {
  return ReadServiceDirectory(FolderFiles(serviceDir));
}

sRelease ReadServiceDirectory(const tSourceFiles& files) {
  return tServiceReader(files).Read();
}

std::vector<sRelease> ReadServiceSyntaxVersions(const std::filesystem::path& serviceDir) {
  return ReadServiceSyntaxVersions(FolderFiles(serviceDir));
}

std::vector<sRelease> ReadServiceSyntaxVersions(const tSourceFiles& files) {
  std::vector<sRelease> out;
  // Each version gets a new reader, since the maps and the release of a used one are spent.
  out.push_back(tServiceReader(files).ReadEnvelope("Service 3", 3, kVersion3));
  // Carries syntax number 4 like its version family; the release name tells 4.1 apart.
  out.push_back(tServiceReader(files).ReadEnvelope("Service 4.1", 4, kVersion41));
  return out;
}

}  // namespace velmora::dircompile
