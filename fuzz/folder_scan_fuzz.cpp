// libFuzzer target: the folder tables over a folder made from the input. The input is pieces
// cut by scissors lines: the first holds the scan's mask, content filter and flags ("s" also
// reads sub-folders, a digit limits the files to that many, "w" reads the files in windows of
// messages), a line each; each further piece is a file, its first line the path below the
// folder (at most three names deep), the rest its bytes. Read and tabled on one thread, then
// on three or (with "w") from files read in windows, the files and the tables must be the same,
// byte for byte. (Both second ways for every input would cost a third more for each.)

#include <cstddef>
#include <cstdint>
#include <exception>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "edifact/edifact.h"
#include "embedded_data.h"
#include "folder/file_cache.h"
#include "folder/message_tables.h"
#include "folder/table_export.h"
#include "fuzz_folder.h"
#include "pieces.h"
#include "tabrix/list_writers.h"

namespace {

using velmora::folder::tEDIFACTCache;

constexpr std::size_t kMaxFiles = 12;

struct tScan {
  std::string Mask = "*", Content;
  bool Sub = false, Windowed = false;
  int Max = 0;
};

// A relative path of at most three safe names.
std::string SafePath(std::string_view line) {
  std::string path;
  int names = 0;
  for (std::size_t at = 0; at <= line.size() && names < 3;) {
    const std::size_t end = std::min(line.find('/', at), line.size());
    if (end > at) {
      path += (path.empty() ? "" : "/") + velmora::fuzz::tFuzzFolder::SafeName(line.substr(at, end - at));
      ++names;
    }
    at = end + 1;
  }
  return path.empty() ? "_" : path;
}

// The files read, in list order: path, format, size and lines.
std::string Files(const tEDIFACTCache& cache, const std::string& root) {
  std::string all;
  for (std::int64_t i = 0; i < cache.Items().Count(); ++i) {
    const auto* e = cache.Items().GetItem(i);
    all += e->PathFilename().substr(root.size()) + "|" + e->Format() + "|" + std::to_string(e->Size()) + "|" +
           e->Text() + "\n";
  }
  return all;
}

std::string Tables(const tEDIFACTCache& cache) {
  std::ostringstream all;
  for (const auto& t : cache.TabrixGroupList()) {
    all << "# " << t->Parameter().fMessageType << " " << t->Count() << "\n";
    velmora::tabrix::WriteCsv(velmora::tabrix::ListOutput(t->Parameter().fMessageType, *t, true), all);
  }
  return all.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static velmora::fuzz::tFuzzFolder folder("velmora-folder-fuzz");
  static velmora::edifact::tEDIFact* db = [] {
    auto* d = new velmora::edifact::tEDIFact;  // shared by every run, releases read as named
    d->LoadFromMemoryOnDemand(velmora::EmbeddedDataFile(), velmora::EmbeddedDataReleaseStarts(),
                              velmora::EmbeddedDataTexts());
    return d;
  }();
  const std::vector<std::string_view> pieces =
      velmora::fuzz::Pieces(std::string_view(reinterpret_cast<const char*>(data), size));
  tScan scan;
  {
    std::istringstream head{std::string(pieces[0])};
    std::string flags;
    std::getline(head, scan.Mask);
    std::getline(head, scan.Content);
    std::getline(head, flags);
    if (scan.Mask.empty()) scan.Mask = "*";
    scan.Sub = flags.find('s') != std::string::npos;
    scan.Windowed = flags.find('w') != std::string::npos;
    for (char c : flags)
      if (c >= '0' && c <= '9') scan.Max = c - '0';
  }
  folder.Empty();
  for (std::size_t i = 1; i < pieces.size() && i <= kMaxFiles; ++i) {
    const std::size_t end = pieces[i].find('\n');
    const std::string_view body = end == std::string_view::npos ? std::string_view() : pieces[i].substr(end + 1);
    folder.Write(SafePath(pieces[i].substr(0, end)), body);
  }
  const std::string root = folder.Root().string();
  auto tabled = [&](int threads, bool windowed, std::string& files) {
    tEDIFACTCache cache;
    cache.Threads = threads;
    if (windowed) cache.WindowedBytes = 0;
    cache.OnSkipped = [](const velmora::folder::tSkippedPath&) {};
    cache.ScanDirectory(root, scan.Mask, scan.Sub, 0, scan.Content, scan.Max);
    files = Files(cache, root);
    cache.CreateMessages(db, threads);
    return Tables(cache);
  };
  try {
    std::string files1, files2;
    const std::string one = tabled(1, false, files1);
    const std::string two = scan.Windowed ? tabled(1, true, files2) : tabled(3, false, files2);
    if (files1 != files2 || one != two) __builtin_trap();
  } catch (const std::exception&) {
  }
  return 0;
}
