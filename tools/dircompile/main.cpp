// velmora-dircompile: compiles the UN/EDIFACT directory files, the service directory and
// the VDA record layouts into the directory data file.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "early_reader.h"
#include "edifact/edifact.h"
#include "edifact/text_table.h"
#include "release_builder.h"
#include "service_codes.h"
#include "service_reader.h"
#include "unece_reader.h"
#include "vda_reader.h"
#include "zip_archive.h"

namespace fs = std::filesystem;
using namespace velmora::dircompile;
using namespace velmora::edifact;

namespace {

int Usage() {
  std::cerr << "usage: velmora-dircompile --sources DIR --out FILE [--starts FILE [--texts FILE]] [--undir ZIP] "
               "[--vda DIR] [--releases NAME,...]\n"
               "  --starts   write where each release record starts in the data file\n"
               "  --texts    write the text table packed, to be read in place beside the data file\n"
               "  --sources  folder with the UNECE directory files (one folder per release, service/)\n"
               "  --vda      folder with the VDA record layouts (default: DIR/../vda)\n"
               "  --undir    also write the source files into this zip archive under \"UNDir/\"\n"
               "  --releases compile only these UN/EDIFACT releases (for tests)\n";
  return 2;
}

// A release folder the compiler reads, with its place in the chronological order.
struct sReleaseFolder {
  std::string Name;
  int CalendarYear = 0;
  std::string Revision;
  bool Early = false;  // read from the converted early tables, not a UNECE text layout
};

// "D.01B", "S.93A", "90.1": the place in the list; false for any other folder name.
bool ReleaseFolder(const std::string& name, sReleaseFolder& f) {
  const auto& early = EarlyReleaseNames();
  f.Name = name;
  f.Early = std::find(early.begin(), early.end(), name) != early.end();
  if (name.size() == 5 && (name[0] == 'D' || name[0] == 'S') && name[1] == '.' && isdigit(name[2]) &&
      isdigit(name[3]) && isupper(name[4])) {
    int yy = (name[2] - '0') * 10 + (name[3] - '0');
    f.CalendarYear = yy >= 80 ? 1900 + yy : 2000 + yy;
    f.Revision = name.substr(4);
    return f.Early || name[0] == 'D';
  }
  if (f.Early && name.size() == 4 && name[2] == '.') {  // "90.1"
    f.CalendarYear = 1900 + (name[0] - '0') * 10 + (name[1] - '0');
    f.Revision = name.substr(3);
    return true;
  }
  return false;
}

std::vector<std::string> SplitList(const std::string& s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= s.size()) {
    std::size_t c = s.find(',', start);
    if (c == std::string::npos) c = s.size();
    if (c > start) out.push_back(s.substr(start, c - start));
    start = c + 1;
  }
  return out;
}

// What the command line asks for.
struct sOptions {
  std::string Sources, Out, Starts, Texts, Undir, Vda, Only;
};

// False when an option is unknown or lacks its value, or a required one is missing.
bool ParseOptions(int argc, char** argv, sOptions& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& target) {
      if (i + 1 >= argc) return false;
      target = argv[++i];
      return true;
    };
    bool ok = (a == "--sources" && value(o.Sources)) || (a == "--out" && value(o.Out)) ||
              (a == "--starts" && value(o.Starts)) || (a == "--undir" && value(o.Undir)) ||
              (a == "--vda" && value(o.Vda)) || (a == "--releases" && value(o.Only)) ||
              (a == "--texts" && value(o.Texts));
    if (!ok) return false;
  }
  return !o.Sources.empty() && !o.Out.empty() && (o.Texts.empty() || !o.Starts.empty());
}

// The release folders under sources (only those named in only, when it names any), oldest first.
std::vector<sReleaseFolder> FindReleaseFolders(const std::string& sources, const std::string& only) {
  std::vector<sReleaseFolder> folders;
  std::set<std::string> wanted;
  for (const auto& n : SplitList(only)) wanted.insert(n);
  for (const auto& entry : fs::directory_iterator(sources)) {
    if (!entry.is_directory()) continue;
    sReleaseFolder f;
    if (!ReleaseFolder(entry.path().filename().string(), f)) continue;
    if (!wanted.empty() && !wanted.count(f.Name)) continue;
    folders.push_back(f);
  }
  // By year, then revision ("1" < "2" < "A" < "B"), D.93A before S.93A.
  std::sort(folders.begin(), folders.end(), [](const sReleaseFolder& a, const sReleaseFolder& b) {
    return std::tie(a.CalendarYear, a.Revision, a.Name) < std::tie(b.CalendarYear, b.Revision, b.Name);
  });
  return folders;
}

// Reads the service directory, every release folder and the VDA layouts and builds them
// into db, base release first. Returns the releases read when their sources go into an
// archive, else nothing.
std::vector<sRelease> CompileReleases(tEDIFact& db, const sOptions& o) {
  std::vector<sReleaseFolder> folders = FindReleaseFolders(o.Sources, o.Only);
  std::vector<sRelease> read;
  std::vector<std::string> warnings;
  auto add = [&](sRelease src) {
    tRelease* base = db.Releases.Base();
    db.Releases.Add(BuildRelease(src, base, warnings));
    std::cerr << src.Name << ": " << src.Elements.size() << " elements, " << src.Codes.size() << " codes, "
              << src.Composites.size() << " composites, " << src.Segments.size() << " segments, " << src.Messages.size()
              << " messages\n";
    if (!o.Undir.empty()) {
      read.push_back(std::move(src));
    }
  };
  // The directories are read before the base release is built: its lists of message
  // versions, release numbers and types are completed from their messages.
  sRelease service = ReadServiceDirectory(fs::path(o.Sources) / "service");
  std::vector<sRelease> directories;
  directories.reserve(folders.size());
  for (const auto& f : folders) {
    fs::path dir = fs::path(o.Sources) / f.Name;
    directories.push_back(f.Early ? ReadEarlyRelease(dir, f.Name) : ReadUneceRelease(dir, f.Name));
  }
  std::vector<const sRelease*> borrowed;
  for (const auto& d : directories) borrowed.push_back(&d);
  CompleteMessageCodeLists(service, borrowed);
  add(std::move(service));
  for (auto& v : ReadServiceSyntaxVersions(fs::path(o.Sources) / "service")) add(std::move(v));
  for (auto& d : directories) add(std::move(d));
  add(ReadVdaRelease(o.Vda));
  for (const auto& w : warnings) std::cerr << "warning: " << w << "\n";
  return read;
}

void SaveDataFile(tEDIFact& db, const sOptions& o) {
  if (o.Starts.empty()) {
    db.Save(o.Out);
    return;
  }
  // Where each release record starts in the data file, a number per line, for reading
  // releases on demand.
  std::vector<std::uint64_t> offsets;
  db.Save(o.Out, &offsets);
  std::ofstream f(o.Starts, std::ios::trunc);
  for (std::uint64_t offset : offsets) f << offset << "\n";
  if (!f.flush()) throw std::runtime_error("cannot write " + o.Starts);
  if (!o.Texts.empty()) {
    // The text table in the packed form, read in place by programs that embed the data.
    const std::string packed =
        TextTable().Pack(static_cast<std::uint32_t>(db.Releases.Count()), offsets.back(), offsets.front());
    std::ofstream t(o.Texts, std::ios::binary | std::ios::trunc);
    t.write(packed.data(), static_cast<std::streamsize>(packed.size()));
    if (!t.flush()) throw std::runtime_error("cannot write " + o.Texts);
  }
}

void WriteSourceArchive(const std::vector<sRelease>& read, const std::string& undir) {
  std::vector<const sSourceFile*> files;
  for (const auto& r : read) {
    for (const auto& f : r.Files) files.push_back(&f);
  }
  WriteZip(undir, files, "UNDir/");
}

}  // namespace

int main(int argc, char** argv) {
  sOptions o;
  if (!ParseOptions(argc, argv, o)) return Usage();
  if (!fs::is_directory(o.Sources)) {
    std::cerr << "velmora-dircompile: no such folder: " << o.Sources << "\n";
    return 2;
  }
  if (o.Vda.empty()) o.Vda = (fs::path(o.Sources) / ".." / "vda").lexically_normal().string();

  auto started = std::chrono::steady_clock::now();
  try {
    tEDIFact db;
    std::vector<sRelease> read = CompileReleases(db, o);
    db.OnLog = [](const std::string& s) { std::cerr << s << "\n"; };
    SaveDataFile(db, o);
    if (!o.Undir.empty()) WriteSourceArchive(read, o.Undir);
  } catch (const std::exception& e) {
    std::cerr << "velmora-dircompile: " << e.what() << "\n";
    return 1;
  }
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  std::cerr << "compiled in " << ms.count() << " ms\n";
  return 0;
}
