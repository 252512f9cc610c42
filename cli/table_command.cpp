#include "table_command.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include "edifact/edifact.h"
#include "embedded_data.h"
#include "folder/message_tables.h"
#include "folder/table_export.h"
#include "message/file_access.h"
#include "tabrix/date_time.h"
#include "tabrix/group_list.h"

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
  std::string Type;
  std::string CompositeGroups;                                                               // the codes
  std::vector<std::pair<std::string, folder::tPar_CompositeGroupType>> CompositeGroupTypes;  // CODE:TYPE
  std::string Detail;
  folder::tPar_DetailMode Pre = folder::md_None, Post = folder::md_None;
  int MaxInstances = 2;
  std::string Filter;
  std::vector<std::string> Sort;
  std::vector<std::string> Group;
  std::vector<std::pair<std::string, tabrix::TTabrixGroupFunction>> Aggregates;
  bool AllColumns = false;
  std::string Format = "csv";
  std::string Out;
  int Threads = 0;
  int MaxSizeMB = 100;
};

struct tArgumentError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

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
  for (const std::string& item : SplitList(v)) {
    const auto colon = item.find(':');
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
  const int n = std::sscanf(v.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &p.Year, &p.Month, &p.Day, &sep, &p.Hour, &p.Minute,
                            &p.Second);
  double d = 0;
  if ((n == 3 || ((n == 6 || n == 7) && (sep == 'T' || sep == ' '))) && tabrix::TryEncodeDateTime(p, d)) return d;
  throw tArgumentError("--since wants a date as 2026-12-01 or 2026-12-01T08:30, not \"" + v + "\"");
}

tabrix::TTabrixGroupFunction ToFunction(const std::string& v) {
  static const std::map<std::string, tabrix::TTabrixGroupFunction> kNames = {
      {"count", tabrix::TTabrixGroupFunction::afCount}, {"min", tabrix::TTabrixGroupFunction::afMin},
      {"max", tabrix::TTabrixGroupFunction::afMax},     {"sum", tabrix::TTabrixGroupFunction::afSum},
      {"avg", tabrix::TTabrixGroupFunction::afAvg},     {"sd", tabrix::TTabrixGroupFunction::afSD}};
  auto it = kNames.find(v);
  if (it == kNames.end()) throw tArgumentError("--agg wants count, min, max, sum, avg or sd, not \"" + v + "\"");
  return it->second;
}

tTableOptions ParseOptions(const std::vector<std::string>& args) {
  tTableOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw tArgumentError(a + " wants a value");
      return args[++i];
    };
    if (a == "--mask") {
      o.Mask = value();
    } else if (a == "--sub") {
      o.Sub = true;
    } else if (a == "--since") {
      o.Since = ToDateTime(value());
    } else if (a == "--content") {
      o.Content = value();
    } else if (a == "--max") {
      o.Max = ToInt(a, value());
    } else if (a == "--type") {
      o.Type = value();
    } else if (a == "--composite-groups") {
      ToCompositeGroups(a, value(), o);
    } else if (a == "--detail") {
      o.Detail = value();
    } else if (a == "--pre") {
      o.Pre = ToMode(a, value());
    } else if (a == "--post") {
      o.Post = ToMode(a, value());
    } else if (a == "--max-instances") {
      o.MaxInstances = ToInt(a, value());
    } else if (a == "--filter") {
      o.Filter = value();
    } else if (a == "--sort") {
      o.Sort = SplitList(value());
    } else if (a == "--group") {
      o.Group = SplitList(value());
    } else if (a == "--agg") {
      for (const std::string& item : SplitList(value())) {
        const auto colon = item.rfind(':');
        if (colon == std::string::npos) throw tArgumentError("--agg wants FIELD:FUNCTION, not \"" + item + "\"");
        o.Aggregates.emplace_back(item.substr(0, colon), ToFunction(item.substr(colon + 1)));
      }
    } else if (a == "--columns") {
      const std::string& v = value();
      if (v != "visible" && v != "all") throw tArgumentError("--columns wants visible or all, not \"" + v + "\"");
      o.AllColumns = v == "all";
    } else if (a == "--format") {
      o.Format = value();
      if (o.Format != "csv" && o.Format != "tsv" && o.Format != "jsonl" && o.Format != "sqlite")
        throw tArgumentError("--format wants csv, tsv, jsonl or sqlite, not \"" + o.Format + "\"");
    } else if (a == "--out") {
      o.Out = value();
    } else if (a == "--max-size") {
      o.MaxSizeMB = ToInt(a, value());
    } else if (a == "--threads") {
      o.Threads = ToInt(a, value());
    } else if (a == "--files-from") {
      if (value() != "-") throw tArgumentError("--files-from reads the list from standard input only: --files-from -");
      o.FilesFromStdin = true;
    } else if (!a.empty() && a[0] == '-') {
      throw tArgumentError("unknown option " + a);
    } else if (o.Dir.empty()) {
      o.Dir = a;
    } else {
      throw tArgumentError("one folder only, not also \"" + a + "\"");
    }
  }
  if (o.Dir.empty() == !o.FilesFromStdin) throw tArgumentError("table wants a folder or --files-from -");
  if (o.Format == "sqlite" && o.Out.empty()) throw tArgumentError("--format sqlite wants --out FILE");
  if (!o.Aggregates.empty() && o.Group.empty()) throw tArgumentError("--agg wants --group");
  return o;
}

// Shows "files done of N, files per second" on a terminal.
class tProgress {
 public:
  explicit tProgress(std::ostream& err) : fErr(err), fOn(::isatty(STDERR_FILENO) != 0) {}
  void Show(const char* what, int done, int of) {
    if (!fOn) return;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - fStart).count();
    fErr << "\r" << what << " " << done << " of " << of << " files, " << static_cast<long>(s > 0 ? done / s : 0)
         << " files/s   " << std::flush;
  }
  void Done() {
    if (fOn) fErr << "\r\033[K" << std::flush;
  }

 private:
  std::ostream& fErr;
  bool fOn;
  std::chrono::steady_clock::time_point fStart = std::chrono::steady_clock::now();
};

// A table as it is written: the message table itself, its detail records gathered into one
// list, or the groups of either.
struct tPrepared {
  std::string Name;
  std::unique_ptr<folder::tMsgRecList> Details;  // the detail records (not owned by it)
  std::unique_ptr<tabrix::tGroupList> Groups;
  tabrix::tTabrixListBase* Shown = nullptr;
  ~tPrepared() {
    if (Groups) Groups->ClearData();
    if (Details) Details->Clear();
  }
};

tabrix::TTabrixFieldInfo* FieldNamed(tabrix::tTabrixListBase& list, const std::string& name) {
  tabrix::TTabrixFieldInfo* f = list.FieldInfo()->ByName(name, false);
  if (!f) throw tArgumentError("no field \"" + name + "\" in the table");
  return f;
}

void Prepare(tPrepared& p, folder::tTabrix_Messages& table, const tTableOptions& o) {
  tabrix::tTabrixListBase* list = &table;
  if (!o.Detail.empty()) {
    int index = -1;
    for (int i = 0; i < table.RefDetailCount(); ++i)
      if (table.RefDetail(i).Path() == o.Detail) index = i;
    if (index < 0) {
      std::string offered;
      for (const std::string& path : table.AvailableDetailPath()) offered += (offered.empty() ? "" : ", ") + path;
      throw tArgumentError("no detail \"" + o.Detail + "\" in " + p.Name + " (there are: " + offered + ")");
    }
    const folder::tRefDetailStruct& s = table.RefDetail(index);
    p.Details = std::make_unique<folder::tMsgRecList>(&s.fSectionInfo, s.fFieldInfos.get());
    for (std::int64_t r = 0; r < table.Count(); ++r)
      if (auto* records =
              static_cast<folder::tMsgRecList*>(table.GetItem(r)->GetDetail(static_cast<std::int16_t>(index))))
        for (std::int64_t k = 0; k < records->Count(); ++k) p.Details->Add(records->GetItem(k));
    p.Name += " " + o.Detail;
    list = p.Details.get();
  }
  if (!o.Filter.empty()) {
    try {
      list->SetFilter(o.Filter);
    } catch (const std::exception& e) {
      throw tArgumentError("--filter \"" + o.Filter + "\": " + e.what());
    }
  }
  if (!o.Sort.empty()) {
    std::vector<std::string> names;
    for (std::string name : o.Sort) {
      bool desc = false;
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ":desc") == 0) {
        desc = true;
        name.resize(name.size() - 5);
      } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ":asc") == 0) {
        name.resize(name.size() - 4);
      }
      FieldNamed(*list, name)->SetSortOrderdesc(desc);
      names.push_back(FieldNamed(*list, name)->DisplayName());
    }
    list->FieldInfo()->SetSortnames(names);
    list->ApplyFieldListSorting(0);
  }
  if (!o.Group.empty()) {
    std::vector<std::string> names;
    for (const std::string& name : o.Group) names.push_back(FieldNamed(*list, name)->DisplayName());
    for (auto* f : *list->FieldInfo()) f->SetGroupFuncs({});
    for (const auto& [name, fn] : o.Aggregates) {
      tabrix::TTabrixFieldInfo* f = FieldNamed(*list, name);
      tabrix::TTabrixGroupFunctions set = f->GroupFuncs();
      set.Include(fn);
      f->SetGroupFuncs(set);
      f->SetDefaultVisible(true);  // aggregates are taken from the visible fields
    }
    list->FieldInfo()->SetGroupNames(names);
    p.Groups = std::make_unique<tabrix::tGroupList>();
    p.Groups->Group(list, true);
    list = p.Groups.get();
  }
  p.Shown = list;
}

// "ORDERS D.96A" for --type ORDERS or --type "ORDERS D.96A".
bool TypeMatches(const std::string& ident, const std::string& type) {
  return type.empty() || ident == type || ident.rfind(type + " ", 0) == 0;
}

std::string FileNameFor(const std::string& out, const std::string& table) {
  std::string safe;
  for (char c : table) safe += (c == ' ' || c == '/' || c == '\\') ? '_' : c;
  const auto slash = out.find_last_of('/');
  const auto dot = out.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return out + "." + safe;
  return out.substr(0, dot) + "." + safe + out.substr(dot);
}

// withTable: one of several tables in one stream.
void WriteText(const folder::tTableOutput& t, const std::string& format, std::ostream& out, bool withTable = false) {
  if (format == "csv") folder::WriteCsv(t, out);
  if (format == "tsv") folder::WriteTsv(t, out);
  if (format == "jsonl") folder::WriteJsonLines(t, out, withTable);
}

// The tables in one stream; several with each one's name in a line of its own before it, or in
// JSON Lines, in each object.
void WriteStream(const std::vector<folder::tTableOutput>& outputs, const std::string& format, std::ostream& out) {
  const bool several = outputs.size() > 1;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (several && format != "jsonl") out << (i ? "\n" : "") << "# " << outputs[i].Name << "\n";
    WriteText(outputs[i], format, out, several);
  }
}

// The table of options o on db, which loading (when valid) is still loading.
int RunTableOn(const tTableOptions& o, edifact::tEDIFact& db, std::future<void>& loading, std::istream& in,
               std::ostream& out, std::ostream& err) {
  int skipped = 0;
  try {
    folder::tEDIFACTCache cache;
    tProgress progress(err);
    cache.MaxFileSize = static_cast<std::uint64_t>(o.MaxSizeMB) * 1000000;
    cache.Threads = o.Threads;
    cache.KeepFileData = false;
    cache.OnScanUpdate = [&](int at, int of) { progress.Show("reading", at, of); };
    cache.OnParseUpdate = [&](int at, int of) { progress.Show("parsing", at, of); };
    cache.OnSkipped = [&](const std::string& path, const std::string& error) {
      progress.Done();
      err << "velmora-cli table: skipped " << path << ": " << error << "\n";
      ++skipped;
    };
    if (o.FilesFromStdin) {
      std::vector<std::string> paths;
      for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) paths.push_back(line);
      }
      cache.ScanFiles(paths, o.Since, o.Content, o.Max);
    } else {
      cache.ScanDirectory(o.Dir, o.Mask, o.Sub, o.Since, o.Content, o.Max);
    }
    if (loading.valid()) loading.get();
    folder::tTabrix_Messages_Parameter& par = cache.Parameter();
    par.fMaxInstances = o.MaxInstances;
    par.fCompositeGroups.SetCompositeGroups(o.CompositeGroups);
    for (const auto& [code, type] : o.CompositeGroupTypes)
      for (const auto& g : par.fCompositeGroups)
        if (g->fStringCode == code) g->fTyp = type;
    if (!o.Detail.empty()) par.fDetails.AddDetail(o.Detail, o.Pre, o.Post);
    cache.CreateMessages(&db, o.Threads);
    progress.Done();

    std::vector<std::unique_ptr<tPrepared>> prepared;
    for (const auto& table : cache.TabrixGroupList()) {
      if (!TypeMatches(table->Parameter().fMessageType, o.Type)) continue;
      if (table->Parameter().fMessageType.empty()) continue;  // messages of no known type
      auto p = std::make_unique<tPrepared>();
      p->Name = table->Parameter().fMessageType;
      Prepare(*p, *table, o);
      prepared.push_back(std::move(p));
      if (!table->FilterWarnings().empty()) err << table->FilterWarnings();
    }
    if (prepared.empty()) {
      err << "velmora-cli table: no messages" << (o.Type.empty() ? "" : " of type " + o.Type) << " found\n";
      return skipped ? 2 : 0;
    }
    std::vector<folder::tTableOutput> outputs;
    for (const auto& p : prepared) {
      outputs.push_back(folder::ListOutput(p->Name, *p->Shown, o.AllColumns || p->Groups != nullptr));
      if (p->Details && !p->Groups) {
        // Detail records name the file of their message first.
        folder::tTableOutput& t = outputs.back();
        t.Columns.insert(t.Columns.begin(), "Path");
        auto* details = p->Details.get();
        t.Cell = [details, cell = std::move(t.Cell)](std::int64_t row, std::size_t column) {
          if (column > 0) return cell(row, column - 1);
          const auto* master = static_cast<const folder::tTabrix_Message*>(details->GetItem(row)->fMaster);
          return master && master->fe() ? tabrix::VariantToText(master->fe()->GetValue(2)) : std::string();
        };
      }
    }
    if (o.Format == "sqlite") {
      folder::WriteSqlite(outputs, o.Out);
    } else if (o.Out.empty()) {
      WriteStream(outputs, o.Format, out);
    } else if (outputs.size() > 1 && !message::WrittenStraight(o.Out)) {
      // A file per table: all of them replace their files, or none does.
      std::vector<message::tFileContent> files;
      for (const auto& t : outputs)
        files.push_back({FileNameFor(o.Out, t.Name), [&](std::ostream& f) { WriteText(t, o.Format, f); }});
      message::WriteFilesTogether(files);
    } else {
      // One file, or a FIFO or device (/dev/stdout) that takes the tables as standard output does.
      message::WriteFilesTogether({{o.Out, [&](std::ostream& f) { WriteStream(outputs, o.Format, f); }}});
    }
  } catch (const tArgumentError& e) {
    err << "velmora-cli table: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    err << "velmora-cli table: " << e.what() << "\n";
    return 2;
  }
  return skipped ? 2 : 0;
}

// The options, or the exit code of options that do not parse.
bool ParseTableOptions(const std::vector<std::string>& args, tTableOptions& o, std::ostream& err) {
  try {
    o = ParseOptions(args);
    return true;
  } catch (const tArgumentError& e) {
    err << "velmora-cli table: " << e.what() << "\n";
    return false;
  }
}

}  // namespace

int RunTable(const std::vector<std::string>& args, const std::string& dataFile, std::istream& in, std::ostream& out,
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

int RunTable(const std::vector<std::string>& args, edifact::tEDIFact& db, std::istream& in, std::ostream& out,
             std::ostream& err) {
  tTableOptions o;
  if (!ParseTableOptions(args, o, err)) return 2;
  std::future<void> loaded;
  return RunTableOn(o, db, loaded, in, out, err);
}

}  // namespace velmora::cli
