#include "vda_reader.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>

#include "csv_fields.h"
#include "edifact/element_definition.h"

namespace velmora::dircompile {

namespace {

// The layout tables, read in this order. A record type both give is read from the first,
// made as lenient as the second where they differ (see Merge).
constexpr std::array<const char*, 2> kLayoutFiles = {"derived/vda_record_layouts_r4fterman.csv",
                                                     "derived/vda_record_layouts_edifabric_vdanet.csv"};

// The columns of the layout table, in order.
constexpr std::array<std::string_view, 14> kColumns = {"standard", "std_version", "record", "record_name", "field",
                                                       "start",    "end",         "length", "type",        "raw_type",
                                                       "required", "name",        "tag",    "source"};
enum eColumn : std::size_t {
  Standard,
  StdVersion,
  Record,
  RecordName,
  Field,
  Start,
  End,
  Length,
  Type,
  RawType,
  Required,
  Name
};

constexpr int kRecordLength = 128;
constexpr int kMany = 9999;

// How often a record type stands in one transmission of a standard, and the groups that
// repeat (the articles of a delivery instruction, the transports, delivery notes and
// articles of a delivery note, the invoices and credit notes with their deliveries and
// items). The layout table gives the fields only; these are the occurrence rules of each
// standard, in the order of a transmission: header record, groups, trailer record.
struct sRecordUse {
  std::string_view Record;  // empty for a group line
  bool Mandatory;
  int Max;
  int Depth = 0;               // 0 at top level, one more inside each group
  std::string_view Name = {};  // the group's name, or the record's when the table gives none
};

struct sStandard {
  std::string_view Standard;  // as in the layout table
  std::string_view Message;   // message name
  std::string_view Description;
  std::string_view Version;         // empty: as the table gives it for the first record
  std::vector<sRecordUse> Records;  // in the order of a transmission
};

const std::vector<sStandard>& Standards() {
  static const std::vector<sStandard> standards = {
      {"VDA 4905",
       "VDA4905",
       "Delivery instruction",
       "",
       {{"511", true, 1},
        {"", true, kMany, 0, "Article"},
        {"512", true, 1, 1},
        {"513", true, kMany, 1},
        {"514", false, kMany, 1},
        {"515", false, kMany, 1},
        {"517", false, kMany, 1},
        {"518", false, kMany, 1},
        {"519", true, 1}}},
      {"VDA 4906",
       "VDA4906",
       "Invoice",
       "2",
       {{"811", true, 1, 0, "Header record invoice"},
        {"", true, kMany, 0, "Invoice"},
        {"812", true, 1, 1, "Invoice data"},
        {"", false, kMany, 1, "Delivery"},
        {"813", true, 1, 2, "Delivery data"},
        {"814", true, kMany, 2, "Item data"},
        {"819", true, 1, 0, "Trailer record invoice"}}},
      {"VDA 4908",
       "VDA4908",
       "Self-billing credit note",
       "3",
       {{"821", true, 1, 0, "Header record credit note"},
        {"", true, kMany, 0, "Credit note"},
        {"822", true, 1, 1, "Credit note data"},
        {"", false, kMany, 1, "Delivery note"},
        {"823", true, 1, 2, "Delivery note data"},
        {"", false, kMany, 2, "Item"},
        {"824", true, 1, 3, "Item data"},
        {"825", false, kMany, 3, "Surcharges and deductions"},
        {"826", false, kMany, 3, "Price change"},
        {"827", false, kMany, 3, "Texts"},
        {"828", false, 1, 1, "Currency and totals"},
        {"829", true, 1, 0, "Trailer record credit note"}}},
      // 717 (packaging and additional data) has no layout: a transmission holding it is
      // read and its other records checked, the 717 records are unknown.
      {"VDA 4913",
       "VDA4913",
       "Delivery note and transport data",
       "",
       {{"711", true, 1},
        {"", true, kMany, 0, "Transport"},
        {"712", true, 1, 1},
        {"", true, kMany, 1, "Delivery note"},
        {"713", true, 1, 2},
        {"", true, kMany, 2, "Article"},
        {"714", true, 1, 3},
        {"715", false, kMany, 3},
        {"716", false, kMany, 3},
        {"718", false, kMany, 3, "Production numbers"},
        {"719", true, 1}}},
      {"VDA 4915",
       "VDA4915",
       "Just-in-time call-off",
       "1",
       {{"551", true, 1, 0, "Header record call-off"},
        {"", true, kMany, 0, "Article"},
        {"552", true, 1, 1, "Call-off data"},
        {"553", false, 3, 1, "Receipts"},
        {"554", true, kMany, 1, "Call-off dates and quantities"},
        {"555", false, 1, 1, "Additional data"},
        {"556", false, 3, 1, "Packaging data"},
        {"557", false, 3, 1, "Texts"},
        {"559", true, 1, 0, "Trailer record call-off"}}},
  };
  return standards;
}

// One field as a layout table gives it.
struct sField {
  int Start = 0, Length = 0;
  eElementType Type = eElementType::Unknown;
  bool Mandatory = false;
  bool Filler = false;
  int Decimals = 0;
  std::string Name;
  sSourceRef Ref;
};

struct sRecord {
  std::string Standard, Version, Name;
  sSourceRef Ref;
  std::vector<sField> Fields;
  std::size_t Segment = 0;  // index in sRelease::Segments
  bool Made = false;        // Segment is set
};

// "CounterRecordType711" -> "Counter record type 711", "DCIHorizon" -> "DCI horizon"; a name
// with blanks stays as it is.
std::string Words(const std::string& name) {
  if (name.find(' ') != std::string::npos) return name;
  auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::vector<std::string> words;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const char before = i ? name[i - 1] : ' ';
    const bool next = i + 1 < name.size() && lower(name[i + 1]);
    const bool starts = i == 0 || (upper(c) && (lower(before) || digit(before) || (upper(before) && next))) ||
                        (digit(c) && !digit(before));
    if (starts || words.empty()) words.emplace_back();
    words.back() += c;
  }
  std::string out;
  for (std::size_t w = 0; w < words.size(); ++w) {
    std::string word = words[w];
    // A word of capitals is an abbreviation and stays; the others are lower case after the first.
    const bool abbreviation = word.size() > 1 && upper(word[0]) && upper(word[1]);
    if (w > 0 && !abbreviation && upper(word[0])) word[0] = static_cast<char>(word[0] - 'A' + 'a');
    out += (w ? " " : "") + word;
  }
  return out;
}

// How strictly a type checks its values: a record type the tables type differently gets the
// less strict type.
int Strictness(eElementType t) {
  switch (t) {
    case eElementType::N:
      return 1;
    case eElementType::Date:
    case eElementType::Time:
      return 2;
    default:
      return 0;
  }
}

class tVdaReader {
 public:
  explicit tVdaReader(tSourceFiles files) : Files(std::move(files)) {}

  sRelease Read() {
    R.Name = "VDA";
    R.Year = 1990;
    R.Revision = "2";
    R.Suffix = "E";
    R.IsVDA = true;
    R.IsBase = true;
    for (const char* file : kLayoutFiles) ReadLayouts(file);
    MakeSegments();
    AddMessages();
    return std::move(R);
  }

 private:
  void ReadLayouts(const std::string& relative) {
    sTextFile file = LoadTextFile(Files, relative, "vda/" + relative, eSourceEncoding::Utf8OrCp1252, R);
    const std::string& fileName = file.Name;
    const std::vector<std::string>& lines = file.Lines;

    std::map<std::string, sRecord, std::less<>> records;  // of this file, by record type
    bool header = true;
    std::string current;  // the record being read
    for (std::size_t i = 0; i < lines.size(); ++i) {
      int lineNo = static_cast<int>(i) + 1;
      if (Trim(lines[i]).empty()) continue;
      std::vector<std::string> f = SplitFields(lines[i], ',', fileName, lineNo);
      if (f.size() != kColumns.size())
        throw tSourceError(
            fileName, lineNo,
            "expected " + std::to_string(kColumns.size()) + " columns, found " + std::to_string(f.size()));
      for (auto& field : f) field = Trim(field);
      if (header) {
        for (std::size_t c = 0; c < kColumns.size(); ++c)
          if (f[c] != kColumns[c])
            throw tSourceError(fileName, lineNo,
                               "column " + std::to_string(c + 1) + " is \"" + f[c] + "\", expected \"" +
                                   std::string(kColumns[c]) + "\"");
        header = false;
        continue;
      }
      if (f[Record] != current) {
        if (records.contains(f[Record]))
          throw tSourceError(fileName, lineNo, "record type " + f[Record] + " given twice");
        if (f[Record].size() != 3 || ParseCount(f[Record]) < 0)
          throw tSourceError(fileName, lineNo, "bad record type \"" + f[Record] + "\"");
        sRecord& rec = records[f[Record]];
        rec.Standard = f[Standard];
        rec.Version = f[StdVersion];
        rec.Name = f[RecordName];
        rec.Ref = {file.FileIdx, lineNo - 1, lineNo - 1};
        current = f[Record];
        Order.push_back(current);
      }
      sRecord& rec = records[current];
      if (f[RecordName] != rec.Name) throw tSourceError(fileName, lineNo, "record " + current + " changes its name");
      if (f[Standard] != rec.Standard)
        throw tSourceError(fileName, lineNo, "record " + current + " changes its standard");
      rec.Ref.EndRow = lineNo - 1;
      rec.Fields.push_back(ReadField(f, fileName, file.FileIdx, lineNo));
    }
    if (header) throw tSourceError(fileName, 0, "the file is empty");
    for (auto& [type, rec] : records) {
      int next = 1;
      for (const sField& field : rec.Fields) {
        if (field.Start != next)
          throw tSourceError(fileName, field.Ref.StartRow + 1,
                             "record " + type + ": field starts at column " + std::to_string(field.Start) +
                                 ", expected " + std::to_string(next));
        next = field.Start + field.Length;
      }
      if (next != kRecordLength + 1)
        throw tSourceError(fileName, rec.Ref.EndRow + 1,
                           "record " + type + " ends at column " + std::to_string(next - 1) + ", not " +
                               std::to_string(kRecordLength));
      auto known = Records.find(type);
      if (known == Records.end())
        Records.emplace(type, std::move(rec));
      else
        Merge(known->second, rec, type, fileName);
    }
  }

  sField ReadField(const std::vector<std::string>& f, const std::string& fileName, int fileIdx, int lineNo) {
    sField field;
    int start = ParseCount(f[Start]), end = ParseCount(f[End]), length = ParseCount(f[Length]);
    if (start < 1 || end < start || end > kRecordLength || length != end - start + 1)
      throw tSourceError(
          fileName, lineNo,
          "bad columns start \"" + f[Start] + "\", end \"" + f[End] + "\", length \"" + f[Length] + "\"");
    field.Start = start;
    field.Length = length;
    field.Name = Words(f[Name]);
    if (field.Name.empty()) throw tSourceError(fileName, lineNo, "field without a name");
    if (f[Required] == "M")
      field.Mandatory = true;
    else if (f[Required] != "C")
      throw tSourceError(fileName, lineNo, "required is \"" + f[Required] + "\", neither M nor C");
    if (start == 1 && end == 3)
      field.Type = eElementType::Key;
    else if (start == 4 && end == 5)
      field.Type = eElementType::Ver;
    else if (f[Type] == "DATE_YYMMDD")
      field.Type = eElementType::Date;
    else if (f[Type] == "TIME_HHMM")
      field.Type = eElementType::Time;
    else if (f[Type] == "NUMERIC")
      field.Type = eElementType::N;
    else if (f[Type] == "ALPHANUMERIC" || f[Type] == "FILLER" || f[Type] == "CODE")
      field.Type = eElementType::AN;
    else
      throw tSourceError(fileName, lineNo, "unknown field type \"" + f[Type] + "\"");
    // Blanks that fill a record, and the reserved fields the tables call "Empty".
    field.Filler = f[Type] == "FILLER" || f[Name].starts_with("Empty");
    // "N2": a number with two implied decimals.
    const std::string& raw = f[RawType];
    if (field.Type == eElementType::N && raw.size() >= 2 && raw[raw.size() - 2] == 'N' && raw.back() >= '0' &&
        raw.back() <= '9')
      field.Decimals = raw.back() - '0';
    field.Ref = {fileIdx, lineNo - 1, lineNo - 1};
    return field;
  }

  // A record type the first table gave already: the same columns, or the tables contradict
  // each other. Where they type a field or mark it differently, the less strict one holds.
  static void Merge(sRecord& known, const sRecord& other, const std::string& type, const std::string& fileName) {
    if (other.Standard != known.Standard)
      throw tSourceError(fileName, other.Ref.StartRow + 1,
                         "record " + type + " belongs to " + other.Standard + ", before to " + known.Standard);
    if (other.Fields.size() != known.Fields.size())
      throw tSourceError(fileName, other.Ref.StartRow + 1,
                         "record " + type + " has " + std::to_string(other.Fields.size()) + " fields, before " +
                             std::to_string(known.Fields.size()));
    for (std::size_t i = 0; i < known.Fields.size(); ++i) {
      sField& k = known.Fields[i];
      const sField& o = other.Fields[i];
      if (o.Start != k.Start || o.Length != k.Length)
        throw tSourceError(fileName, o.Ref.StartRow + 1,
                           "record " + type + " field " + std::to_string(i + 1) + " has other columns than before");
      if (Strictness(o.Type) < Strictness(k.Type)) k.Type = o.Type;
      if (k.Type != eElementType::N)
        k.Decimals = 0;
      else if (k.Decimals == 0)
        k.Decimals = o.Decimals;  // a table that gives decimals knows more
      k.Mandatory = k.Mandatory && o.Mandatory;
      k.Filler = k.Filler || o.Filler;
    }
  }

  // The records in the order the tables first give them; fields numbered in that order.
  void MakeSegments() {
    std::map<std::string_view, std::string_view> names;  // record names the standards give
    for (const sStandard& standard : Standards())
      for (const sRecordUse& use : standard.Records)
        if (!use.Record.empty() && !use.Name.empty()) names[use.Record] = use.Name;
    for (const std::string& type : Order) {
      sRecord& rec = Records.at(type);
      if (rec.Made) continue;
      sSegment seg;
      seg.Tag = type;
      seg.Name = rec.Name;
      if (seg.Name.empty()) {
        auto it = names.find(type);
        seg.Name = it != names.end() ? std::string(it->second) : "Record " + type;
      }
      seg.Ref = rec.Ref;
      for (const sField& field : rec.Fields) {
        sElement el;
        el.No = static_cast<int>(R.Elements.size()) + 1;
        el.Name = field.Name;
        el.Min = field.Start;
        el.Max = field.Length;
        el.Type = field.Type;
        // Blanks that fill a record are there or not: nothing is missing without them.
        el.Mandatory = field.Mandatory && !field.Filler;
        el.Note = edifact::tElementDefinition::VDAFormatNote(field.Decimals, field.Filler);
        el.Ref = field.Ref;
        R.Elements.push_back(el);
        seg.Entries.push_back({el.Mandatory, el.No, {}});
      }
      rec.Segment = R.Segments.size();
      rec.Made = true;
      R.Segments.push_back(std::move(seg));
    }
  }

  // One message for each standard of the table above whose record types are all
  // in the layout tables; a standard with a missing record type gets none.
  void AddMessages() {
    for (const sStandard& standard : Standards()) {
      sMessage msg;
      msg.Name = standard.Message;
      msg.Description = standard.Description;
      bool complete = true;
      std::vector<int> open;  // the group line of each depth
      int groups = 0;
      for (const sRecordUse& use : standard.Records) {
        open.resize(static_cast<std::size_t>(use.Depth));
        sMessageEntry e;
        e.Mandatory = use.Mandatory;
        e.Max = use.Max;
        e.Parent = open.empty() ? -1 : open.back();
        if (use.Record.empty()) {
          e.Group = ++groups;
          e.Description = use.Name;
          open.push_back(static_cast<int>(msg.Entries.size()));
          msg.Entries.push_back(std::move(e));
          continue;
        }
        auto it = Records.find(use.Record);
        if (it == Records.end() || it->second.Standard != standard.Standard) {
          complete = false;
          break;
        }
        const sSegment& seg = R.Segments[it->second.Segment];
        if (msg.Entries.empty()) {
          msg.Version = standard.Version.empty() ? it->second.Version : std::string(standard.Version);
          msg.Ref = seg.Ref;
        }
        if (seg.Ref.FileIdx == msg.Ref.FileIdx) {
          msg.Ref.StartRow = std::min(msg.Ref.StartRow, seg.Ref.StartRow);
          msg.Ref.EndRow = std::max(msg.Ref.EndRow, seg.Ref.EndRow);
        }
        e.Tag = seg.Tag;
        e.Description = seg.Name;
        msg.Entries.push_back(std::move(e));
      }
      if (complete) R.Messages.push_back(std::move(msg));
    }
  }

  tSourceFiles Files;
  sRelease R;
  std::map<std::string, sRecord, std::less<>> Records;  // by record type
  std::vector<std::string> Order;                       // record types as the tables give them
};

}  // namespace

sRelease ReadVdaRelease(const std::filesystem::path& vdaDir) {
  return ReadVdaRelease(FolderFiles(vdaDir));
}

sRelease ReadVdaRelease(const tSourceFiles& files) {
  return tVdaReader(files).Read();
}

}  // namespace velmora::dircompile
