#include "vda_reader.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>

#include "csv_fields.h"

namespace velmora::dircompile {

namespace {

constexpr const char* kLayoutsCsv = "derived/vda_record_layouts_r4fterman.csv";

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
// articles of a delivery note). The layout table gives the fields only; these are the
// occurrence rules of each standard.
struct sRecordUse {
  std::string_view Record;  // empty for a group line
  bool Mandatory;
  int Max;
  int Depth = 0;                    // 0 at top level, one more inside each group
  std::string_view GroupName = {};  // for a group line
};

struct sStandard {
  std::string_view Standard;  // as in the layout table
  std::string_view Message;   // message name
  std::string_view Description;
  std::vector<sRecordUse> Records;  // in the order of a transmission
};

const std::vector<sStandard>& Standards() {
  static const std::vector<sStandard> standards = {
      {"VDA 4905",
       "VDA4905",
       "Delivery instruction",
       {{"511", true, 1},
        {"", true, kMany, 0, "Article"},
        {"512", true, 1, 1},
        {"513", true, kMany, 1},
        {"514", false, kMany, 1},
        {"515", false, kMany, 1},
        {"517", false, kMany, 1},
        {"518", false, kMany, 1},
        {"519", true, 1}}},
      // 717 (packaging/additional data) and 718 (production numbers) have no layout;
      // the message covers the record types that have one.
      {"VDA 4913",
       "VDA4913",
       "Delivery note and transport data",
       {{"711", true, 1},
        {"", true, kMany, 0, "Transport"},
        {"712", true, 1, 1},
        {"", true, kMany, 1, "Delivery note"},
        {"713", true, 1, 2},
        {"", true, kMany, 2, "Article"},
        {"714", true, 1, 3},
        {"715", false, kMany, 3},
        {"716", false, kMany, 3},
        {"719", true, 1}}},
  };
  return standards;
}

struct sRecord {
  std::string Standard, Version;
  std::size_t Segment = 0;  // index in sRelease::Segments
};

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
    ReadLayouts();
    AddMessages();
    return std::move(R);
  }

 private:
  void ReadLayouts() {
    sTextFile file =
        LoadTextFile(Files, kLayoutsCsv, std::string("vda/") + kLayoutsCsv, eSourceEncoding::Utf8OrCp1252, R);
    FileName = file.Name;
    FileIdx = file.FileIdx;
    const std::vector<std::string>& lines = file.Lines;

    bool header = true;
    std::string current;  // key of the record being read
    for (std::size_t i = 0; i < lines.size(); ++i) {
      int lineNo = static_cast<int>(i) + 1;
      if (Trim(lines[i]).empty()) continue;
      std::vector<std::string> f = SplitFields(lines[i], ',', FileName, lineNo);
      if (f.size() != kColumns.size())
        throw tSourceError(
            FileName, lineNo,
            "expected " + std::to_string(kColumns.size()) + " columns, found " + std::to_string(f.size()));
      for (auto& field : f) field = Trim(field);
      if (header) {
        for (std::size_t c = 0; c < kColumns.size(); ++c)
          if (f[c] != kColumns[c])
            throw tSourceError(FileName, lineNo,
                               "column " + std::to_string(c + 1) + " is \"" + f[c] + "\", expected \"" +
                                   std::string(kColumns[c]) + "\"");
        header = false;
        continue;
      }
      std::string key = f[Standard] + "/" + f[Record];
      if (key != current) {
        if (Records.contains(f[Record]))
          throw tSourceError(FileName, lineNo, "record type " + f[Record] + " given twice");
        if (f[Record].size() != 3 || ParseCount(f[Record]) < 0)
          throw tSourceError(FileName, lineNo, "bad record type \"" + f[Record] + "\"");
        sSegment seg;
        seg.Tag = f[Record];
        seg.Name = f[RecordName];
        seg.Ref = {FileIdx, lineNo - 1, lineNo - 1};
        Records[seg.Tag] = {f[Standard], f[StdVersion], R.Segments.size()};
        R.Segments.push_back(std::move(seg));
        current = key;
      }
      sSegment& seg = R.Segments.back();
      if (f[RecordName] != seg.Name) throw tSourceError(FileName, lineNo, "record " + seg.Tag + " changes its name");
      seg.Ref.EndRow = lineNo - 1;
      seg.Entries.push_back(ReadField(f, lineNo));
    }
    if (header) throw tSourceError(FileName, 0, "the file is empty");
  }

  sSegmentEntry ReadField(const std::vector<std::string>& f, int lineNo) {
    int start = ParseCount(f[Start]), end = ParseCount(f[End]), length = ParseCount(f[Length]);
    if (start < 1 || end < start || end > kRecordLength || length != end - start + 1)
      throw tSourceError(
          FileName, lineNo,
          "bad columns start \"" + f[Start] + "\", end \"" + f[End] + "\", length \"" + f[Length] + "\"");
    sElement el;
    el.No = static_cast<int>(R.Elements.size()) + 1;
    el.Name = f[Name];
    if (el.Name.empty()) throw tSourceError(FileName, lineNo, "field without a name");
    el.Min = start;
    el.Max = length;
    if (f[Required] == "M")
      el.Mandatory = true;
    else if (f[Required] != "C")
      throw tSourceError(FileName, lineNo, "required is \"" + f[Required] + "\", neither M nor C");
    if (start == 1 && end == 3)
      el.Type = eElementType::Key;
    else if (start == 4 && end == 5)
      el.Type = eElementType::Ver;
    else if (f[Type] == "DATE_YYMMDD")
      el.Type = eElementType::Date;
    else if (f[Type] == "TIME_HHMM")
      el.Type = eElementType::Time;
    else if (f[Type] == "NUMERIC")
      el.Type = eElementType::N;
    else if (f[Type] == "ALPHANUMERIC" || f[Type] == "FILLER")
      el.Type = eElementType::AN;
    else
      throw tSourceError(FileName, lineNo, "unknown field type \"" + f[Type] + "\"");
    el.Ref = {FileIdx, lineNo - 1, lineNo - 1};
    R.Elements.push_back(el);
    return {el.Mandatory, el.No, {}};
  }

  // One message for each standard of the table above whose record types are all
  // in the layout file; a standard with a missing record type gets none.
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
          e.Description = use.GroupName;
          open.push_back(static_cast<int>(msg.Entries.size()));
          msg.Entries.push_back(std::move(e));
          continue;
        }
        auto it = Records.find(std::string(use.Record));
        if (it == Records.end() || it->second.Standard != standard.Standard) {
          complete = false;
          break;
        }
        const sSegment& seg = R.Segments[it->second.Segment];
        if (msg.Entries.empty()) {
          msg.Version = it->second.Version;
          msg.Ref = seg.Ref;
        }
        msg.Ref.StartRow = std::min(msg.Ref.StartRow, seg.Ref.StartRow);
        msg.Ref.EndRow = std::max(msg.Ref.EndRow, seg.Ref.EndRow);
        e.Tag = seg.Tag;
        e.Description = seg.Name;
        msg.Entries.push_back(std::move(e));
      }
      if (complete) R.Messages.push_back(std::move(msg));
    }
  }

  tSourceFiles Files;
  sRelease R;
  std::string FileName;
  int FileIdx = -1;
  std::map<std::string, sRecord, std::less<>> Records;  // by record type
};

}  // namespace

sRelease ReadVdaRelease(const std::filesystem::path& vdaDir) {
  return ReadVdaRelease(FolderFiles(vdaDir));
}

sRelease ReadVdaRelease(const tSourceFiles& files) {
  return tVdaReader(files).Read();
}

}  // namespace velmora::dircompile
