#include "folder/file_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "edifact/text_codec.h"
#include "message/ebcdic_converter.h"
#include "message/file_access.h"
#include "message/file_batch.h"
#include "tabrix/date_time.h"
#include "tabrix/field_info.h"

namespace velmora::folder {

namespace fs = std::filesystem;
using tabrix::TTabrixFieldInfo;
using tabrix::TTabrixFieldTypes;
using tabrix::tVariant;

namespace {

std::string NamePart(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The whole file's bytes, at most maxBytes of them (0: any number) however the file grows or
// whatever it is (a device named in a list); raises tFolderError with the platform's text.
std::string ReadBytes(const std::string& path, std::uint64_t maxBytes = 0) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw tFolderError("Cannot open " + path + ": " + std::generic_category().message(errno));
  std::string bytes;
  struct stat st {};
  // The size is a hint: a file that grows or shrinks meanwhile is read to its end. One byte
  // more shows in the same read whether it grew.
  if (::fstat(fd, &st) == 0 && st.st_size > 0)
    bytes.reserve(static_cast<std::size_t>(maxBytes ? std::min<std::uint64_t>(st.st_size, maxBytes) : st.st_size) + 1);
  try {
    message::ReadToEnd(fd, path, bytes, maxBytes);
  } catch (const message::tFileError& e) {
    ::close(fd);
    throw tFolderError(e.what());
  }
  ::close(fd);
  return bytes;
}

// Modification time of a file as local days since 1899-12-30.
double WriteTimeOf(const std::string& path) {
  std::error_code ec;
  const auto t = fs::last_write_time(path, ec);
  if (ec) throw tFolderError("Cannot read the time of " + path + ": " + ec.message());
  const auto sys = std::chrono::file_clock::to_sys(t);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(sys.time_since_epoch()).count();
  return FileTimeToDateTime(ns / 1000000000, ns % 1000000000);
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Orders UTF-8 texts as their UTF-16 code units would be ordered: as code points, except
// that characters above U+FFFF (surrogate pairs) come before U+E000..U+FFFF.
int CompareUtf16(std::string_view a, std::string_view b) {
  auto unit = [](char32_t cp) -> std::uint32_t {
    return cp >= 0x10000 ? 0xD800 + ((cp - 0x10000) >> 10) : static_cast<std::uint32_t>(cp);
  };
  std::size_t i = 0, k = 0;
  while (i < a.size() && k < b.size()) {
    const char32_t x = edifact::NextUtf8(a, i), y = edifact::NextUtf8(b, k);
    if (x == y) continue;
    const std::uint32_t ux = unit(x), uy = unit(y);
    if (ux != uy) return ux < uy ? -1 : 1;
    return x < y ? -1 : 1;  // the same high surrogate: the low ones follow the code points
  }
  return i < a.size() ? 1 : k < b.size() ? -1 : 0;
}

// A path as a cell shows it: file names on Linux are bytes, and a table's text must be UTF-8.
std::string DisplayText(const std::string& s) {
  return edifact::Utf8OrCp1252(s);
}

}  // namespace

// ---- tFileEntry

void tFileEntry::SetFieldInfo(tabrix::TTabrixFieldInfoList& aFieldInfo, std::int32_t aSection,
                              const std::string& aPraefix) {
  struct tField {
    const char* Name;
    const char* Alias;
    TTabrixFieldTypes Type;
    std::int32_t Format;
    bool Shown;
  };
  static const tField kFields[] = {
      // in the order of the field numbers
      {"Format", "Format", TTabrixFieldTypes::aString, 0, false},
      {"Filename", "Dateiname", TTabrixFieldTypes::aString, 2, true},
      {"Path", "Pfad", TTabrixFieldTypes::aString, 0, false},
      {"Filedate", "Quelldatum", TTabrixFieldTypes::aDatetime, 0, true},
      {"Filesize",
       "Gr\xC3\xB6\xC3\x9F"
       "e",
       TTabrixFieldTypes::aInteger, 0, false},
      {"Archive", "Archiv", TTabrixFieldTypes::aBoolean, 0, false},
  };
  for (const tField& f : kFields)
    aFieldInfo.Add(std::make_unique<TTabrixFieldInfo>(aPraefix + f.Name, f.Type, f.Shown && aSection == 0, false, 0,
                                                      aSection, f.Format, 0, 2, f.Alias));
  aFieldInfo.SetSectionName(aSection, "File");
}

tVariant tFileEntry::GetValue(std::int64_t idx) const {
  switch (tabrix::rCol::OfIdx(idx).Field) {
    case fiFormat:
      return tVariant(fFormat);
    case fiFilename:
      return tVariant(DisplayText(fFilename));
    case fiPath:
      return tVariant(DisplayText(fPathFilename));
    case fiFiledate:
      return fLastWriteTime == 0 ? tVariant::Null() : tVariant(tabrix::tDateTime{fLastWriteTime});
    case fiFilesize:
      return fSize == 0 ? tVariant::Null() : tVariant(fSize);
    case fiArchive:
      return tVariant(fIsArchive);
    default:
      return tVariant::Null();
  }
}

void tFileEntry::SetValue(std::int64_t idx, const tVariant& Value) {
  switch (tabrix::rCol::OfIdx(idx).Field) {
    case 0:
      fFormat = tabrix::VariantToText(Value);
      break;
    case 1:
      fFilename = tabrix::VariantToText(Value);
      break;
    case 2:
      SetPathFilename(tabrix::VariantToText(Value));
      break;
    case 3:
      fLastWriteTime = VariantToDateTime(Value);
      break;
    case 4:
      fSize = VariantToInt(Value);
      break;
    case 5:
      fIsArchive = VariantToBool(Value);
      break;
    default:
      break;
  }
}

void tFileEntry::Assign(const tFileEntry& fSource) {
  fFormat = fSource.fFormat;
  fFilename = fSource.fFilename;
  fSize = fSource.fSize;
  fLastWriteTime = fSource.fLastWriteTime;
  fIsArchive = fSource.fIsArchive;
  fPathFilename = fSource.fPathFilename;
  fData = fSource.fData;
}

void tFileEntry::SetPathFilename(const std::string& v) {
  fPathFilename = v;
  fFilename = NamePart(v);
}

void tFileEntry::Load(const std::string& aFilename) {
  std::error_code ec;
  if (!fs::is_regular_file(aFilename, ec)) throw tFolderError("File not found: " + aFilename);
  const double t = WriteTimeOf(aFilename);
  const std::string bytes = ReadBytes(aFilename);
  SetPathFilename(aFilename);
  fLastWriteTime = t;
  fSize = static_cast<std::int64_t>(bytes.size());
  fData = edifact::SplitLines(edifact::DecodeInterchange(bytes));
}

std::string tFileEntry::Text() const {
  std::size_t n = 0;
  for (const std::string& l : fData) n += l.size() + 2;
  std::string text;
  text.reserve(n);
  for (const std::string& l : fData) {
    text += l;
    text += "\r\n";
  }
  return text;
}

// ---- tFileEntries

tFileEntries::tFileEntries()
    : tTabrixObjectList<tFileEntry>([](const tFileEntry* a, const tFileEntry* b) {
        if (a->LastWriteTime() != b->LastWriteTime()) return a->LastWriteTime() > b->LastWriteTime() ? -1 : 1;
        return CompareUtf16(a->PathFilename(), b->PathFilename());
      }) {}

// ---- helpers

std::string DetectFormat(std::vector<std::string>& lines) {
  if (lines.empty() || lines.front().empty()) return "?";
  const std::string& first = lines.front();
  if (IsDigit(first[0])) return "VDA";
  if (first.size() >= 3 && std::toupper(static_cast<unsigned char>(first[0])) == 'U' &&
      std::toupper(static_cast<unsigned char>(first[1])) == 'N' &&
      std::toupper(static_cast<unsigned char>(first[2])) == 'A')
    return "EDIFACT";
  if (message::tEBCDICConverter::LooksLikeEBCDIC(first)) {
    message::tEBCDICConverter::ToASCII(lines);
    return "EBCDIC VDA";
  }
  return "?";
}

bool MatchesMask(std::string_view name, std::string_view mask) {
  // Greedy wildcard matching with one backtrack point for the last "*"; ASCII letters match
  // either case, as partners name files "ORDERS.EDI" as often as "orders.edi".
  std::size_t n = 0, m = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || Lower(mask[m]) == Lower(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      star = m++;
      mark = n;
    } else if (star != std::string_view::npos) {
      m = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

double FileTimeToDateTime(std::int64_t secondsSinceEpoch, std::int64_t nanoseconds) {
  const std::time_t t = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm local{};
  localtime_r(&t, &local);
  const double day = tabrix::EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + nanoseconds / 1e9;
  return day + seconds / 86400.0;
}

// ---- tCache

tCache::tCache() : fFileEntries(std::make_unique<tFileEntries>()) {}

tCache::~tCache() {
  fFileEntries->ClearData();
}

void tCache::ClearData() {
  fFileEntries->ClearData();
}

void tCache::Add(tFileEntry* aFileEntry) {
  std::int64_t at = 0;
  fFileEntries->BinarySearch(aFileEntry, at);
  fFileEntries->Insert(at, aFileEntry);
}

std::unique_ptr<tFileEntry> tCache::ReadListed(const std::string& path) {
  const double t = WriteTimeOf(path);
  if (fFilterWriteTime != 0 && !(t > fFilterWriteTime)) return nullptr;
  if (MaxFileSize != 0) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!ec && size > MaxFileSize)
      throw tFolderError(std::to_string(size / 1000000) + " MB, more than the " +
                         std::to_string(MaxFileSize / 1000000) + " MB a file may have here");
  }
  const std::string bytes = ReadBytes(path, MaxFileSize);
  auto entry = std::make_unique<tFileEntry>();
  entry->Data() = edifact::SplitLines(edifact::DecodeInterchange(bytes));
  if (!fFilterContent.empty() && entry->Text().find(fFilterContent) == std::string::npos) return nullptr;
  // The format looks at the bytes as read: an EBCDIC digit is no character of the decoded text.
  std::vector<std::string> raw;
  if (!bytes.empty()) raw.push_back(bytes.substr(0, std::min<std::size_t>(bytes.size(), bytes.find_first_of("\r\n"))));
  std::string format = DetectFormat(raw);
  if (format == "EBCDIC VDA") entry->Data() = edifact::SplitLines(message::tEBCDICConverter::ToASCII(bytes));
  entry->SetFormat(std::move(format));
  entry->SetPathFilename(path);
  entry->SetLastWriteTime(t);
  entry->SetSize(static_cast<std::int64_t>(bytes.size()));
  return entry;
}

void tCache::ScanFiles(const std::vector<std::string>& paths, double aLastWriteTime, const std::string& aContent,
                       int max) {
  const double writeTimeBefore = fFilterWriteTime;
  const std::string contentBefore = fFilterContent;  // a copy: aContent may be fFilterContent
  const int maxBefore = fFilterMax;
  fFilterWriteTime = aLastWriteTime;
  fFilterContent = aContent;
  fFilterMax = max;
  const int n = static_cast<int>(paths.size());
  int read = 0;
  // The new entries, taken over once the scan is done or fails: one that is stopped leaves
  // those held before.
  std::vector<std::unique_ptr<tFileEntry>> entries;
  auto takeOver = [&] {
    ClearData();
    for (auto& e : entries) Add(e.release());
  };
  // The files are read on every core, a few ahead of the one taken next; they are taken in
  // path order, so that max, the progress and the skipped files are those of one thread.
  struct tEnough {};
  message::tFileBatch batch(Threads);
  batch.Job = Job;
  try {
    batch.Run<std::unique_ptr<tFileEntry>>(
        paths.size(), [&](std::size_t i, int) { return ReadListed(paths[i]); },
        [&](std::size_t i, message::tBatchResult<std::unique_ptr<tFileEntry>>&& result) {
          if (max != 0 && static_cast<int>(entries.size()) >= max) throw tEnough();
          std::unique_ptr<tFileEntry> entry;
          try {
            entry = std::move(result.Get());
          } catch (const tFolderError& e) {
            if (!OnSkipped) throw;
            OnSkipped(paths[i], e.what());
          }
          if (read % 10 == 0 && OnScanUpdate) OnScanUpdate(read, n);
          ++read;
          if (entry) entries.push_back(std::move(entry));
        });
  } catch (const tEnough&) {
  } catch (const edifact::tJobStopped&) {
    fFilterWriteTime = writeTimeBefore;
    fFilterContent = contentBefore;
    fFilterMax = maxBefore;
    throw;
  } catch (...) {
    takeOver();  // a file that failed: those read before it are kept
    throw;
  }
  takeOver();
  fFileEntries->Sort();
  if (Job) Job->Report(1000);
  if (OnScanUpdate) OnScanUpdate(n, n);
}

void tCache::ScanDirectory(const std::string& aDirectory, const std::string& aMask, bool aSub, double aLastWriteTime,
                           const std::string& aContent, int max) {
  if (Job) Job->Report(0);
  std::error_code ec;
  if (!fs::is_directory(aDirectory, ec)) throw tFolderError("Folder not found: " + aDirectory);
  std::vector<std::string> paths;
  auto take = [&](const fs::directory_entry& e) {
    if (Job) Job->ThrowIfStopped();
    std::error_code fileEc;
    if (e.is_regular_file(fileEc) && MatchesMask(e.path().filename().string(), aMask))
      paths.push_back(e.path().string());
  };
  const auto options = fs::directory_options::skip_permission_denied;
  if (aSub) {
    // Symbolic links to folders are not followed: a link loop cannot make the scan endless.
    for (fs::recursive_directory_iterator it(aDirectory, options, ec), end; !ec && it != end; it.increment(ec))
      take(*it);
  } else {
    for (fs::directory_iterator it(aDirectory, options, ec), end; !ec && it != end; it.increment(ec)) take(*it);
  }
  if (ec) {
    if (!OnSkipped) throw tFolderError("Cannot list " + aDirectory + ": " + ec.message());
    OnSkipped(aDirectory, ec.message());
  }
  std::sort(paths.begin(), paths.end());
  ScanFiles(paths, aLastWriteTime, aContent, max);
}

}  // namespace velmora::folder
