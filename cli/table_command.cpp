#include "table_command.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <map>
#include <sstream>

#include "edifact/edifact.h"
#include "embedded_data.h"
#include "english_text.h"
#include "folder/message_tables.h"
#include "folder/table_export.h"
#include "folder/table_query.h"
#include "scan_report.h"
#include "tabrix/date_time.h"

namespace velmora::cli {

namespace {

struct tTableOptions {
  std::string Dir;
  bool FilesFromStdin = false;
  std::string Mask = "*";
  bool Sub = false;
  double Since = 0;
  std::string Content;
  int Max = 0;
  folder::tTableQuery Query;
  std::string CompositeGroups;                                                               // the codes
  std::vector<std::pair<std::string, folder::tPar_CompositeGroupType>> CompositeGroupTypes;  // CODE:TYPE
  folder::tPar_DetailMode Pre = folder::md_None, Post = folder::md_None;
  int MaxInstances = 2;
  std::string Format = "csv";
  std::string Out;
  bool NulSeparated = false;
  bool Append = false;
  int Threads = 0;
  int MaxSizeMB = 100;
};

// Keeps a wrong argument apart from other failures. It is thrown while parsing and also later,
// when a name or expression turns out not to fit the actual table.
struct tArgumentError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Empty items are dropped and blanks are kept: "A,,B," gives "A" and "B", while "A, B" gives "A"
// and " B".
std::vector<std::string> SplitList(const std::string& s) {
  std::vector<std::string> out;
  std::string item;
  std::istringstream in(s);
  while (std::getline(in, item, ','))
    if (!item.empty()) out.push_back(item);
  return out;
}

int ToInt(const std::string& option, const std::string& v) {
  try {
    std::size_t used = 0;
    const int n = std::stoi(v, &used);
    // used tells how far stoi read, so "12x" is refused (2 of 3 characters) instead of passing as
    // 12. Negative numbers, text without digits and values too large for an int end in the same
    // error.
    if (used == v.size() && n >= 0) return n;
  } catch (const std::exception&) {
  }
  throw tArgumentError(option + " wants a number, not \"" + v + "\"");
}

folder::tPar_DetailMode ToMode(const std::string& option, const std::string& v) {
  if (v == "none") return folder::md_None;
  if (v == "first") return folder::md_First;
  if (v == "all") return folder::md_All;
  throw tArgumentError(option + " wants none, first or all, not \"" + v + "\"");
}

// "C212,C507:all,C506:detail": the codes, and the type of each code that names one (head:
// master table, detail: detail tables, all: both; head without).
void ToCompositeGroups(const std::string& option, const std::string& v, tTableOptions& o) {
  // Both results are appended to, so a repeated option adds to the earlier one. "C212,C507:all"
  // leaves CompositeGroups as "C212,C507" and one pair, C507 with cgtAll, in CompositeGroupTypes.
  for (const std::string& item : SplitList(v)) {
    const auto colon = item.find(':');
    // Without a colon the length is npos, and substr then takes the whole item.
    const std::string code = item.substr(0, colon);
    o.CompositeGroups += (o.CompositeGroups.empty() ? "" : ",") + code;
    if (colon == std::string::npos) continue;
    const std::string type = item.substr(colon + 1);
    folder::tPar_CompositeGroupType t;
    if (type == "head")
      t = folder::cgtHead;
    else if (type == "detail")
      t = folder::cgtDetail;
    else if (type == "all")
      t = folder::cgtAll;
    else
      throw tArgumentError(option + " wants head, detail or all after \"" + code + ":\", not \"" + type + "\"");
    o.CompositeGroupTypes.emplace_back(code, t);
  }
}

// YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS], local time.
double ToDateTime(const std::string& v) {
  tabrix::rDateTimeParts p;
  char sep = 0;
  // The number of converted fields tells the forms apart: 3 for a date alone, 6 with hour and
  // minute, 7 with seconds. A date followed by a separator but no complete time gives 4 or 5 and
  // is refused.
  const int n = std::sscanf(v.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &p.Year, &p.Month, &p.Day, &sep, &p.Hour, &p.Minute,
                            &p.Second);
  double d = 0;
  if ((n == 3 || ((n == 6 || n == 7) && (sep == 'T' || sep == ' '))) && tabrix::TryEncodeDateTime(p, d)) return d;
  throw tArgumentError("--since wants a date as 2026-12-01 or 2026-12-01T08:30, not \"" + v + "\"");
}

// Names are matched exactly, in lower case; an unknown one is an argument error, so there is no
// default function.
tabrix::TTabrixGroupFunction ToFunction(const std::string& v) {
  static const std::map<std::string, tabrix::TTabrixGroupFunction> kNames = {
      {"count", tabrix::TTabrixGroupFunction::afCount}, {"min", tabrix::TTabrixGroupFunction::afMin},
      {"max", tabrix::TTabrixGroupFunction::afMax},     {"sum", tabrix::TTabrixGroupFunction::afSum},
      {"avg", tabrix::TTabrixGroupFunction::afAvg},     {"sd", tabrix::TTabrixGroupFunction::afSD}};
  auto it = kNames.find(v);
  if (it == kNames.end()) throw tArgumentError("--agg wants count, min, max, sum, avg or sd, not \"" + v + "\"");
  return it->second;
}

tTableOptions ParseOptions(const tTableArguments& a) {
  tTableOptions o;
  o.Dir = a.Dir;
  o.Mask = a.Mask;
  o.Sub = a.Sub;
  if (a.Since) o.Since = ToDateTime(*a.Since);
  o.Content = a.Content;
  if (a.Max) o.Max = ToInt("--max", *a.Max);
  o.Query.Type = a.Type;
  for (const std::string& v : a.CompositeGroups) ToCompositeGroups("--composite-groups", v, o);
  o.Query.Detail = a.Detail;
  if (a.Pre) o.Pre = ToMode("--pre", *a.Pre);
  if (a.Post) o.Post = ToMode("--post", *a.Post);
  if (a.MaxInstances) o.MaxInstances = ToInt("--max-instances", *a.MaxInstances);
  o.Query.Filter = a.Filter;
  for (const std::string& v : a.Sort) {
    for (std::string name : SplitList(v)) {
      bool desc = false;
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ":desc") == 0) {
        desc = true;
        name.resize(name.size() - 5);
      } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ":asc") == 0) {
        name.resize(name.size() - 4);
      }
      o.Query.Sort.push_back({name, desc});
    }
  }
  if (a.Group) o.Query.Group = SplitList(*a.Group);
  for (const std::string& v : a.Aggregates) {
    for (const std::string& item : SplitList(v)) {
      const auto colon = item.rfind(':');
      if (colon == std::string::npos) throw tArgumentError("--agg wants FIELD:FUNCTION, not \"" + item + "\"");
      o.Query.Aggregates.emplace_back(item.substr(0, colon), ToFunction(item.substr(colon + 1)));
    }
  }
  if (a.Format) {
    o.Format = *a.Format;
    if (o.Format != "csv" && o.Format != "tsv" && o.Format != "jsonl" && o.Format != "sqlite")
      throw tArgumentError("--format wants csv, tsv, jsonl or sqlite, not \"" + o.Format + "\"");
  }
  // JSON Lines and SQLite leave empty cells out, so every column costs only what it holds:
  // all of them by default (SQLite always), so that records of different runs agree.
  o.Query.AllColumns = o.Format == "jsonl" || o.Format == "sqlite";
  if (a.Columns) {
    if (*a.Columns != "visible" && *a.Columns != "all")
      throw tArgumentError("--columns wants visible or all, not \"" + *a.Columns + "\"");
    if (o.Format != "sqlite") o.Query.AllColumns = *a.Columns == "all";
  }
  o.Out = a.Out;
  if (a.MaxSize) o.MaxSizeMB = ToInt("--max-size", *a.MaxSize);
  if (a.Threads) o.Threads = ToInt("--threads", *a.Threads);
  if (a.FilesFrom) {
    if (*a.FilesFrom != "-")
      throw tArgumentError("--files-from reads the list from standard input only: --files-from -");
    o.FilesFromStdin = true;
  }
  o.NulSeparated = a.NulSeparated;
  o.Append = a.Append;
  if (o.Dir.empty() == !o.FilesFromStdin) throw tArgumentError("table wants a folder or --files-from -");
  if (o.NulSeparated && !o.FilesFromStdin) throw tArgumentError("-0 is for the list of --files-from -");
  if (o.Format == "sqlite" && o.Out.empty()) throw tArgumentError("--format sqlite wants --out FILE");
  if (o.Append && o.Format != "sqlite") throw tArgumentError("--append wants --format sqlite");
  if (!o.Query.Aggregates.empty() && o.Query.Group.empty()) throw tArgumentError("--agg wants --group");
  return o;
}

// Shows "files done of N, files per second" on a terminal.
class tProgress {
 public:
  // The terminal check looks at the standard error of the process, whatever stream err is. When
  // that is redirected, Show and Done write nothing.
  explicit tProgress(std::ostream& err) : fErr(err), fOn(::isatty(STDERR_FILENO) != 0) {}
  void Show(const char* what, int done, int of) {
    if (!fOn) return;
    // Time runs from construction, so the rate shown while parsing includes the time already spent
    // on reading. The test for s > 0 avoids a division by zero on the first call.
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - fStart).count();
    fErr << "\r" << what << " " << done << " of " << of << " files, " << static_cast<long>(s > 0 ? done / s : 0)
         << " files/s   " << std::flush;
  }
  void Done() {
    // Returns to the start of the line and erases it, so that the next message does not continue
    // the progress text.
    if (fOn) fErr << "\r\033[K" << std::flush;
  }

 private:
  std::ostream& fErr;
  bool fOn;
  std::chrono::steady_clock::time_point fStart = std::chrono::steady_clock::now();
};

// VELMORA_TABLE_PART: "whole" builds every table whole before it is written, also where the
// records could be written a part at a time; a number is the most files of a part. For
// comparing the two ways and parts of every size.
std::string TablePart() {
  const char* v = std::getenv("VELMORA_TABLE_PART");
  return v ? v : "";
}

tabrix::tTextFormat TextFormat(const std::string& format) {
  return format == "tsv"     ? tabrix::tTextFormat::tfTsv
         : format == "jsonl" ? tabrix::tTextFormat::tfJsonLines
                             : tabrix::tTextFormat::tfCsv;
}

// The paths of --files-from: a NUL-separated list (find -print0) takes any name; a line per
// name takes names without line breaks, and a CR before the break is no part of the name.
std::vector<std::string> ReadPathList(std::istream& in, bool nulSeparated) {
  std::vector<std::string> paths;
  for (std::string line; std::getline(in, line, nulSeparated ? '\0' : '\n');) {
    if (!nulSeparated && !line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) paths.push_back(line);
  }
  return paths;
}

void SetParameters(const tTableOptions& o, folder::tTabrix_Messages_Parameter& par) {
  par.fMaxInstances = o.MaxInstances;
  par.fCompositeGroups.SetCompositeGroups(o.CompositeGroups);
  for (const auto& [code, type] : o.CompositeGroupTypes)
    for (const auto& g : par.fCompositeGroups)
      if (g->fStringCode == code) g->fTyp = type;
  if (!o.Query.Detail.empty()) par.fDetails.AddDetail(o.Query.Detail, o.Pre, o.Post);
}

// Whether the records are written as the files are read, a part at a time: JSON Lines of all
// columns, whose records each stand for one message alone, with nothing that needs every
// record first (a sort, groups) or a table's columns over every message (the visible ones, a
// filter naming a column, a detail table); --max picks the files in path order, not in the
// order they are tabled.
bool Streams(const tTableOptions& o) {
  return o.Format == "jsonl" && o.Query.AllColumns && o.Query.Sort.empty() && o.Query.Group.empty() &&
         o.Query.Filter.empty() && o.Query.Detail.empty() && o.Max == 0;
}

// The files of a part: enough to keep every thread busy, few enough that their digests stay
// small (about 16 KB a small file).
constexpr std::size_t kPartFiles = 1000;
constexpr std::uint64_t kPartBytes = 64'000'000;

std::size_t PartFiles() {
  const std::string v = TablePart();
  const std::size_t n = v.empty() ? 0 : std::strtoul(v.c_str(), nullptr, 10);
  return n > 0 ? n : kPartFiles;
}

// The records of the table of messages whose type or release no directory has.
std::int64_t UnrecognisedMessages(const folder::tEDIFACTCache& cache) {
  for (const auto& table : cache.TabrixGroupList())
    if (table->Parameter().fMessageType == folder::kUnrecognisedTable) return table->Count();
  return 0;
}

// Says how many messages could not be read as their type (they are in the table Unrecognised).
void ReportUnrecognised(std::int64_t count, std::ostream& err) {
  if (count > 0)
    err << "velmora-cli table: " << count << (count == 1 ? " message" : " messages")
        << " of a type or release no directory has, in the table " << folder::kUnrecognisedTable << "\n";
}

// The table of options o as Streams allows: the files listed, then read, parsed and tabled a
// part at a time, each part's records written before the next part is read.
int StreamTable(const tTableOptions& o, edifact::tEDIFact& db, std::future<void>& loading, folder::tEDIFACTCache& cache,
                std::istream& in, std::ostream& out, std::ostream& err, tProgress& progress) {
  const folder::tCache::tListing listing =
      o.FilesFromStdin ? cache.ListFiles(ReadPathList(in, o.NulSeparated)) : cache.ListDirectory(o.Dir, o.Mask, o.Sub);
  if (loading.valid()) loading.get();
  SetParameters(o, cache.Parameter());
  folder::tJsonLinesStream stream(o.Out);
  const std::size_t n = listing.Files.size();
  const std::size_t partFiles = PartFiles();
  std::size_t from = 0;
  std::int64_t unrecognised = 0;
  cache.OnScanUpdate = nullptr;
  cache.OnParseUpdate = [&](int at, int) {
    progress.Show("tabling", static_cast<int>(from) + at, static_cast<int>(n));
  };
  do {
    std::size_t to = from;
    for (std::uint64_t bytes = 0; to < n && to - from < partFiles && (to == from || bytes < kPartBytes); ++to)
      bytes += listing.Sizes[to];
    cache.ScanPart(listing, from, to, o.Since, o.Content);
    cache.CreateMessages(&db, o.Threads);
    unrecognised += UnrecognisedMessages(cache);
    for (const auto& table : cache.TabrixGroupList()) {
      if (!o.Query.Selects(*table)) continue;
      const folder::tTableView view = o.Query.Apply(*table);
      if (!table->FilterWarnings().empty()) err << table->FilterWarnings();
      stream.Add(view.Output());
    }
    from = to;
  } while (from < n);
  progress.Done();
  ReportUnrecognised(unrecognised, err);
  if (stream.TableCount() == 0) {
    err << "velmora-cli table: no messages" << (o.Query.Type.empty() ? "" : " of type " + o.Query.Type) << " found\n";
    return ExitCodeAfterScan(cache, 0);
  }
  stream.Finish(out);
  return ExitCodeAfterScan(cache, 0);
}

// The table of options o on db, which loading (when valid) is still loading.
int RunTableOn(const tTableOptions& o, edifact::tEDIFact& db, std::future<void>& loading, std::istream& in,
               std::ostream& out, std::ostream& err) {
  folder::tEDIFACTCache cache;
  try {
    tProgress progress(err);
    cache.MaxFileSize = static_cast<std::uint64_t>(o.MaxSizeMB) * 1000000;
    cache.Threads = o.Threads;
    cache.KeepFileData = false;
    cache.OnScanUpdate = [&](int at, int of) { progress.Show("reading", at, of); };
    cache.OnParseUpdate = [&](int at, int of) { progress.Show("parsing", at, of); };
    ReportSkipped(cache, err, [&] { progress.Done(); });
    if (Streams(o) && TablePart() != "whole") return StreamTable(o, db, loading, cache, in, out, err, progress);
    if (o.FilesFromStdin)
      cache.ScanFiles(ReadPathList(in, o.NulSeparated), o.Since, o.Content, o.Max);
    else
      cache.ScanDirectory(o.Dir, o.Mask, o.Sub, o.Since, o.Content, o.Max);
    if (loading.valid()) loading.get();
    SetParameters(o, cache.Parameter());
    cache.CreateMessages(&db, o.Threads);
    progress.Done();
    ReportUnrecognised(UnrecognisedMessages(cache), err);

    // A table that lacks the detail or a field the query names (another release's table)
    // is skipped with a warning; the others are written.
    std::vector<folder::tTableView> views;
    int tablesSkipped = 0;
    for (const auto& table : cache.TabrixGroupList()) {
      if (!o.Query.Selects(*table)) continue;
      try {
        views.push_back(o.Query.Apply(*table));
      } catch (const folder::tTableQueryError& e) {
        if (e.Part == folder::tTableQueryError::qpFilter)
          throw tArgumentError("--filter \"" + o.Query.Filter + "\": " + EnglishText(e.what()));
        err << "velmora-cli table: " << table->Parameter().fMessageType << ": " << e.what() << "; table skipped\n";
        ++tablesSkipped;
        continue;
      }
      if (!table->FilterWarnings().empty()) err << table->FilterWarnings();
    }
    if (views.empty() && tablesSkipped) {
      err << "velmora-cli table: every table skipped, nothing written\n";
      return 2;
    }
    if (views.empty()) {
      err << "velmora-cli table: no messages" << (o.Query.Type.empty() ? "" : " of type " + o.Query.Type) << " found\n";
      return ExitCodeAfterScan(cache, 0);
    }
    std::vector<tabrix::tTableOutput> outputs;
    for (const auto& view : views) outputs.push_back(view.Output());
    if (o.Format == "sqlite")
      folder::WriteSqlite(outputs, o.Out, o.Append);
    else if (o.Out.empty())
      tabrix::WriteTables(outputs, TextFormat(o.Format), out);
    else
      folder::WriteTablesToFile(outputs, TextFormat(o.Format), o.Out);
    return ExitCodeAfterScan(cache, tablesSkipped ? 1 : 0);
  } catch (const std::exception& e) {
    err << "velmora-cli table: " << EnglishText(e.what()) << "\n";
    return 2;
  }
}

// The options, or the exit code of options that do not parse.
bool ParseTableOptions(const tTableArguments& args, tTableOptions& o, std::ostream& err) {
  try {
    o = ParseOptions(args);
    return true;
  } catch (const tArgumentError& e) {
    err << "velmora-cli table: " << e.what() << "\n";
    return false;
  }
}

}  // namespace

int RunTable(const tTableArguments& args, const std::string& dataFile, std::istream& in, std::ostream& out,
             std::ostream& err) {
  tTableOptions o;
  if (!ParseTableOptions(args, o, err)) return 2;
  edifact::tEDIFact db;
  // The releases load while the files are read.
  std::future<void> loading = std::async(std::launch::async, [&] {
    if (dataFile.empty())
      db.LoadFromMemoryOnDemand(EmbeddedDataFile(), EmbeddedDataReleaseStarts(), EmbeddedDataTexts());
    else
      db.Load(dataFile);
  });
  return RunTableOn(o, db, loading, in, out, err);
}

int RunTable(const tTableArguments& args, edifact::tEDIFact& db, std::istream& in, std::ostream& out,
             std::ostream& err) {
  tTableOptions o;
  if (!ParseTableOptions(args, o, err)) return 2;
  std::future<void> loaded;
  return RunTableOn(o, db, loaded, in, out, err);
}

}  // namespace velmora::cli
