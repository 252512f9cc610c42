#include "folder/file_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <system_error>
#include <tuple>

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
  // "/in/a.edi" gives "a.edi"; a path ending in a slash gives an empty name.
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The words for a system error: the usual ones plainly, any other as the system says it.
std::string ErrnoText(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "permission denied";
    case ELOOP:
      return "a link loop";
    default:
      return "unreadable: " + std::generic_category().message(error);
  }
}

tSkippedPath::tWhy ErrnoWhy(int error) {
  return error == EACCES || error == EPERM ? tSkippedPath::swPermissionDenied
         : error == ELOOP                  ? tSkippedPath::swLinkLoop
                                           : tSkippedPath::swUnreadable;
}

tSkippedPath Skip(const std::string& path, tSkippedPath::tWhy why, std::string reason, bool folder = false) {
  tSkippedPath s;
  s.Path = path;
  s.IsFolder = folder;
  s.Why = why;
  s.Reason = std::move(reason);
  return s;
}

tSkippedPath SkipErrno(const std::string& path, int error, bool folder = false) {
  return Skip(path, ErrnoWhy(error), ErrnoText(error), folder);
}

std::string TooLargeText(std::uint64_t size, std::uint64_t maxBytes) {
  return (size ? std::to_string(size) + " bytes, " : std::string()) + "more than the " + std::to_string(maxBytes) +
         " bytes a file may have here";
}

// What a file that is not regular is, for the reason it is skipped.
std::string KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISDIR(mode)) return "a folder";
  return "something else";
}

std::string NotRegularText(mode_t mode, bool link) {
  return "not a regular file but " + std::string(link ? "a link to " : "") + KindOf(mode);
}

// The modification time of st as local days since 1899-12-30.
double WriteTimeOf(const struct stat& st) {
  return FileTimeToDateTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

bool SameStat(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// An open file, closed with its owner.
class tOpenFile {
 public:
  explicit tOpenFile(int fd) : fFd(fd) {}
  ~tOpenFile() {
    if (fFd >= 0) ::close(fFd);
  }
  tOpenFile(const tOpenFile&) = delete;
  tOpenFile& operator=(const tOpenFile&) = delete;
  int Get() const { return fFd; }

 private:
  int fFd;
};

// What fd holds up to its end, at most maxBytes (0: any number) however it grows; throws the
// reason as a tSkippedPath.
std::string ReadAll(int fd, const std::string& path, std::uint64_t sizeHint, std::uint64_t maxBytes) {
  std::string bytes;
  // One byte more than the size shows in the same read whether it grew.
  bytes.reserve(static_cast<std::size_t>(maxBytes ? std::min(sizeHint, maxBytes) : sizeHint) + 1);
  try {
    message::ReadToEnd(fd, path, bytes, maxBytes);
  } catch (const message::tFileError& e) {
    if (maxBytes && e.what() == std::string(message::TooLargeError(path, 0, maxBytes).what()))
      throw Skip(path, tSkippedPath::swTooLarge, TooLargeText(0, maxBytes));
    throw Skip(path, tSkippedPath::swUnreadable, "unreadable: " + e.Reason);
  }
  return bytes;
}

// The whole file's bytes (for tFileEntry::Load); raises tFolderError with the platform's text.
std::string ReadBytes(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw tFolderError("Cannot open " + ShownPath(path) + ": " + std::generic_category().message(errno));
  tOpenFile file(fd);
  struct stat st {};
  try {
    return ReadAll(fd, path, ::fstat(fd, &st) == 0 && st.st_size > 0 ? st.st_size : 0, 0);
  } catch (const tSkippedPath& s) {
    throw tFolderError(s.Text());
  }
}

// Modification time of a file as local days since 1899-12-30.
double WriteTimeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    throw tFolderError("Cannot read the time of " + ShownPath(path) + ": " + std::generic_category().message(errno));
  return WriteTimeOf(st);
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
  // The order of these rows is the column numbering 0 to 5 that GetValue and SetValue switch on; a
  // change here needs the same change there.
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
  // Columns are shown by default only in section 0, and there only the ones marked as shown.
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
      return tVariant(ShownPath(fFilename));
    case fiPath:
      return tVariant(ShownPath(fPathFilename));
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
    case 2: {
      // The text a cell shows (GetValue): its bytes again.
      const std::string shown = tabrix::VariantToText(Value);
      std::string path = PathFromShown(shown).value_or(shown);
      if (tabrix::rCol::OfIdx(idx).Field == 1)
        fFilename = std::move(path);
      else
        SetPathFilename(path);
      break;
    }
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
  if (!fs::is_regular_file(aFilename, ec)) throw tFolderError("File not found: " + ShownPath(aFilename));
  const double t = WriteTimeOf(aFilename);
  const std::string bytes = ReadBytes(aFilename);
  SetPathFilename(aFilename);
  fLastWriteTime = t;
  fSize = static_cast<std::int64_t>(bytes.size());
  fData = edifact::SplitLines(edifact::DecodeInterchange(bytes));
}

// Joins the lines with CR LF after each, the last one included. The content filter searches this
// text, so a search across a line break has to contain CR LF.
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
        // Newest first; files of the same time are ordered by path, which keeps the order the same
        // from scan to scan.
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

std::string ShownPath(std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(path.size());
  for (std::size_t i = 0; i < path.size();) {
    char32_t cp = 0;
    const std::size_t n = edifact::Utf8SequenceAt(path, i, cp);
    if (cp == '\\' && n == 1) {
      shown += "\\\\";
    } else if (n != 0 && cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0)) {
      shown.append(path, i, n);
    } else {
      // Every byte of what is not shown as a character: a C1 control is two of them.
      for (std::size_t k = 0; k < std::max<std::size_t>(n, 1); ++k) {
        const auto b = static_cast<unsigned char>(path[i + k]);
        shown += "\\x";
        shown += kHex[b >> 4];
        shown += kHex[b & 15];
      }
    }
    i += std::max<std::size_t>(n, 1);
  }
  return shown;
}

std::optional<std::string> PathFromShown(std::string_view shown) {
  auto hex = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : -1;
  };
  std::string path;
  path.reserve(shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] != '\\') {
      path += shown[i];
    } else if (i + 1 < shown.size() && shown[i + 1] == '\\') {
      path += '\\';
      ++i;
    } else if (i + 3 < shown.size() && shown[i + 1] == 'x' && hex(shown[i + 2]) >= 0 && hex(shown[i + 3]) >= 0) {
      path += static_cast<char>(hex(shown[i + 2]) * 16 + hex(shown[i + 3]));
      i += 3;
    } else {
      return std::nullopt;
    }
  }
  return path;
}

std::string tSkippedPath::Text() const {
  return (IsFolder ? "folder " : "") + ShownPath(Path) + ": " + Reason;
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
      // Notes the place of the star and first lets it match nothing; the mask goes on behind it.
      star = m++;
      mark = n;
    } else if (star != std::string_view::npos) {
      // After a mismatch the last star swallows one more character and the rest of the mask is
      // tried again. For "ab.edi" and "*.edi" it takes "a", then "b", after which ".edi" matches
      // to the end.
      m = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // Stars left at the end may match nothing; any other remainder means the name was too short.
  return m == mask.size();
}

double FileTimeToDateTime(std::int64_t secondsSinceEpoch, std::int64_t nanoseconds) {
  const std::time_t t = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm local{};
  localtime_r(&t, &local);
  const double day = tabrix::EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  // The time of day becomes a fraction of the day: 06:00 is 21600 / 86400 = 0.25, so 1900-01-01
  // 06:00 local time gives 2.25.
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

// The search supplies the insert position in "at", which requires the list to be in order already.
// Its result is not looked at, so an equal entry is inserted as well.
void tCache::Add(tFileEntry* aFileEntry) {
  std::int64_t at = 0;
  fFileEntries->BinarySearch(aFileEntry, at);
  fFileEntries->Insert(at, aFileEntry);
}

namespace {

// The walk over a folder and its sub-folders: the files to read and what it skipped. Folders
// are read on the real ones first and the links to folders after, so that a link to a folder
// of the tree finds it read, whichever name comes first.
class tFolderWalk {
 public:
  tFolderWalk(std::string_view mask, bool sub, edifact::tJobControl* job, const tCacheOnSkipped& onSkipped)
      : fMask(mask), fSub(sub), fJob(job), fOnSkipped(onSkipped) {}

  void Run(const std::string& top) {
    struct stat st {};
    if (::stat(top.c_str(), &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) throw tFolderError("Folder not found: " + ShownPath(top));
      throw tFolderError("Cannot read the folder " + ShownPath(top) + ": " + ErrnoText(errno));
    }
    if (!S_ISDIR(st.st_mode)) throw tFolderError(ShownPath(top) + " is not a folder");
    DIR* d = ::opendir(top.c_str());
    if (!d) throw tFolderError("Cannot read the folder " + ShownPath(top) + ": " + ErrnoText(errno));
    fFolders.emplace(tId{st.st_dev, st.st_ino}, top);
    List(d, top, {tId{st.st_dev, st.st_ino}});
    // The links to folders, in the order found; each may find more.
    fViaLink = true;
    for (std::size_t i = 0; i < fLinks.size(); ++i) {
      const tLink link = fLinks[i];
      if (std::find(link.Above.begin(), link.Above.end(), link.Target) != link.Above.end()) {
        Skipped(Skip(link.Path, tSkippedPath::swLinkLoop,
                     "a link loop (back to " + ShownPath(fFolders[link.Target]) + ")", true));
        continue;
      }
      const auto [at, isNew] = fFolders.emplace(link.Target, link.Path);
      if (!isNew) {
        Skipped(Skip(link.Path, tSkippedPath::swSameFolder,
                     "the same folder as " + ShownPath(at->second) + ", read there", true));
        continue;
      }
      Enter(link.Path, link.Target, link.Above);
    }
  }

  std::vector<std::string> Files;
  std::vector<tSkippedPath> Skips;

 private:
  struct tId {
    dev_t Dev;
    ino_t Ino;
    auto operator<=>(const tId&) const = default;
  };
  struct tLink {
    std::string Path;
    tId Target;
    std::vector<tId> Above;  // the folders it stands in, the top one first
  };

  void Skipped(tSkippedPath s) {
    Skips.push_back(std::move(s));
    if (!fOnSkipped) throw tFolderError(Skips.back().Text());
    fOnSkipped(Skips.back());
  }

  void Enter(const std::string& path, tId id, std::vector<tId> above) {
    DIR* d = ::opendir(path.c_str());
    if (!d) {
      Skipped(errno == ENOENT ? Skip(path, tSkippedPath::swVanished, "vanished before it was read", true)
                              : SkipErrno(path, errno, true));
      return;
    }
    above.push_back(id);
    List(d, path, above);
  }

  // Lists the folder d (closed here) at path; above: the folders it stands in and itself.
  void List(DIR* d, const std::string& path, const std::vector<tId>& above) {
    std::vector<std::pair<std::string, tId>> folders;
    {
      std::unique_ptr<DIR, int (*)(DIR*)> owned(d, ::closedir);
      const int dfd = ::dirfd(d);
      const dev_t dev = Device(dfd);
      for (;;) {
        if (fJob) fJob->ThrowIfStopped();
        errno = 0;
        const dirent* e = ::readdir(d);
        if (!e) {
          if (errno != 0) Skipped(Skip(path, ErrnoWhy(errno), "listed only in part: " + ErrnoText(errno), true));
          break;
        }
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string full = path + (path.back() == '/' ? "" : "/") + name;  // "in/" as given
        unsigned char type = e->d_type;
        struct stat st {};
        if (type == DT_UNKNOWN) {
          if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) Skipped(SkipErrno(full, errno));  // gone since the listing: nothing to read
            continue;
          }
          type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_FIFO;
        }
        const bool matches = MatchesMask(name, fMask);
        if (type == DT_REG) {
          if (matches) File(full, tId{dev, e->d_ino}, fViaLink);
        } else if (type == DT_DIR) {
          if (!fSub) continue;
          if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            Skipped(errno == ENOENT ? Skip(full, tSkippedPath::swVanished, "vanished before it was read", true)
                                    : SkipErrno(full, errno, true));
            continue;
          }
          folders.emplace_back(full, tId{st.st_dev, st.st_ino});
        } else if (type == DT_LNK) {
          Link(dfd, e->d_name, full, matches, above);
        } else if (matches) {
          if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            Skipped(Skip(full, tSkippedPath::swNotRegular, NotRegularText(st.st_mode, false)));
        }
      }
    }
    // Sub-folders once this one is closed: as deep as the tree, never more descriptors.
    for (const auto& [folder, id] : folders) {
      if (!fFolders.emplace(id, folder).second) {  // a folder mounted twice
        Skipped(Skip(folder, tSkippedPath::swSameFolder,
                     "the same folder as " + ShownPath(fFolders[id]) + ", read there", true));
        continue;
      }
      Enter(folder, id, above);
    }
  }

  void Link(int dfd, const char* name, const std::string& full, bool matches, const std::vector<tId>& above) {
    struct stat st {};
    if (::fstatat(dfd, name, &st, 0) != 0) {
      const int error = errno;
      // A link the walk would have followed: one to a file of the mask, or (with sub-folders)
      // to a folder, whatever its name.
      if (!matches && !fSub) return;
      if (error == ENOENT) {
        char target[4096];
        const ssize_t n = ::readlinkat(dfd, name, target, sizeof target);
        if (n < 0 && errno == ENOENT) return;  // the link itself is gone
        Skipped(
            Skip(full, tSkippedPath::swDanglingLink,
                 "a dangling link" + (n > 0 ? " (to " + ShownPath(std::string_view(target, n)) + ")" : std::string())));
      } else {
        Skipped(SkipErrno(full, error));
      }
      return;
    }
    if (S_ISDIR(st.st_mode)) {
      if (fSub) fLinks.push_back({full, tId{st.st_dev, st.st_ino}, above});
    } else if (!matches) {
    } else if (S_ISREG(st.st_mode)) {
      File(full, tId{st.st_dev, st.st_ino}, true);
    } else {
      Skipped(Skip(full, tSkippedPath::swNotRegular, NotRegularText(st.st_mode, true)));
    }
  }

  // A regular file, read under one name of those that lead to it: the first in path order of
  // those no link leads to, else the first of all.
  void File(const std::string& path, tId id, bool viaLink) {
    const auto [at, isNew] = fFiles.emplace(id, tName{path, viaLink});
    if (isNew) {
      Files.push_back(path);
      return;
    }
    tName first = at->second, other{path, viaLink};
    if (std::tie(other.ViaLink, other.Path) < std::tie(first.ViaLink, first.Path)) {
      std::swap(first, other);
      at->second = first;
      *std::find(Files.begin(), Files.end(), other.Path) = first.Path;
    }
    Skipped(Skip(other.Path, tSkippedPath::swSameFile, "the same file as " + ShownPath(first.Path) + ", read there"));
  }

  static dev_t Device(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_dev : 0;
  }

  std::string_view fMask;
  bool fSub;
  edifact::tJobControl* fJob;
  const tCacheOnSkipped& fOnSkipped;
  std::map<tId, std::string> fFolders;  // read, by the name they were read under
  struct tName {
    std::string Path;
    bool ViaLink;
  };
  std::map<tId, tName> fFiles;  // listed, by the name they are read under
  std::vector<tLink> fLinks;
  bool fViaLink = false;  // listing a folder a link leads to
};

}  // namespace

std::unique_ptr<tFileEntry> tCache::ReadListed(const tListed& listed) const {
  const std::string& path = listed.Path;
  // A file listed in a folder is opened without waiting, in case a FIFO has taken its place
  // meanwhile; one the user named is read whatever it is.
  std::string bytes;
  struct stat st {};
  // A file that changes while it is read is read again, once: a writer may just have finished.
  for (int attempt = 0;; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (listed.FromFolder ? O_NONBLOCK : 0));
    if (fd < 0) {
      const int error = errno;
      if (error == ENOENT)
        throw listed.FromFolder ? Skip(path, tSkippedPath::swVanished, "vanished before it was read")
                                : Skip(path, tSkippedPath::swUnreadable, "no such file");
      throw SkipErrno(path, error);
    }
    tOpenFile file(fd);
    if (::fstat(fd, &st) != 0) throw SkipErrno(path, errno);
    const bool regular = S_ISREG(st.st_mode);
    if (listed.FromFolder) {
      if (!regular) throw Skip(path, tSkippedPath::swNotRegular, NotRegularText(st.st_mode, false));
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    if (fFilterWriteTime != 0 && !(WriteTimeOf(st) > fFilterWriteTime)) return nullptr;
    const auto size = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
    if (regular && MaxFileSize != 0 && size > MaxFileSize)
      throw Skip(path, tSkippedPath::swTooLarge, TooLargeText(size, MaxFileSize));
    bytes = ReadAll(fd, path, regular ? size : 0, MaxFileSize);
    if (!regular) break;
    struct stat after {};
    if (::fstat(fd, &after) != 0) throw SkipErrno(path, errno);
    // Not the bytes read against the size: a file of /proc says 0 and holds more.
    if (SameStat(st, after)) break;
    if (attempt == 1) throw Skip(path, tSkippedPath::swChanged, "changed while it was read, twice");
  }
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
  entry->SetLastWriteTime(WriteTimeOf(st));
  entry->SetSize(static_cast<std::int64_t>(bytes.size()));
  return entry;
}

void tCache::ScanListed(const std::vector<tListed>& listed, std::vector<tSkippedPath> skipped, double aLastWriteTime,
                        const std::string& aContent, int max) {
  const double writeTimeBefore = fFilterWriteTime;
  const std::string contentBefore = fFilterContent;  // a copy: aContent may be fFilterContent
  const int maxBefore = fFilterMax;
  fFilterWriteTime = aLastWriteTime;
  fFilterContent = aContent;
  fFilterMax = max;
  const int n = static_cast<int>(listed.size());
  int read = 0;
  // The new entries, taken over once the scan is done or fails: one that is stopped leaves
  // those held before.
  std::vector<std::unique_ptr<tFileEntry>> entries;
  auto takeOver = [&] {
    ClearData();
    for (auto& e : entries) Add(e.release());
    std::stable_sort(skipped.begin(), skipped.end(),
                     [](const tSkippedPath& a, const tSkippedPath& b) { return a.Path < b.Path; });
    fSkipped = std::move(skipped);
  };
  // The files are read on every core, a few ahead of the one taken next; they are taken in
  // path order, so that max, the progress and the skipped files are those of one thread.
  struct tEnough {};
  message::tFileBatch batch(Threads);
  batch.Job = Job;
  try {
    batch.Run<std::unique_ptr<tFileEntry>>(
        listed.size(), [&](std::size_t i, int) { return ReadListed(listed[i]); },
        [&](std::size_t, message::tBatchResult<std::unique_ptr<tFileEntry>>&& result) {
          if (max != 0 && static_cast<int>(entries.size()) >= max) throw tEnough();
          std::unique_ptr<tFileEntry> entry;
          try {
            entry = std::move(result.Get());
          } catch (tSkippedPath& s) {
            if (!OnSkipped) {
              skipped.push_back(s);
              throw tFolderError(s.Text());
            }
            OnSkipped(s);
            skipped.push_back(std::move(s));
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

void tCache::ScanFiles(const std::vector<std::string>& paths, double aLastWriteTime, const std::string& aContent,
                       int max) {
  std::vector<tListed> listed;
  listed.reserve(paths.size());
  for (const std::string& p : paths) listed.push_back({p, false});
  ScanListed(listed, {}, aLastWriteTime, aContent, max);
}

tCache::tListing tCache::ListDirectory(const std::string& aDirectory, const std::string& aMask, bool aSub) {
  tFolderWalk walk(aMask, aSub, Job, OnSkipped);
  walk.Run(aDirectory);
  tListing listing;
  for (std::string& p : walk.Files) listing.Files.push_back({std::move(p), true});
  listing.Skips = std::move(walk.Skips);
  SortListing(listing);
  return listing;
}

tCache::tListing tCache::ListFiles(const std::vector<std::string>& paths) {
  tListing listing;
  for (const std::string& p : paths) listing.Files.push_back({p, false});
  SortListing(listing);
  return listing;
}

void tCache::SortListing(tListing& listing) {
  // The entries' order (tFileEntries) by the time a look gives now; a file that cannot be looked
  // at goes last, and reading it tells why.
  struct tKey {
    double Time;
    std::uint64_t Size;
    std::size_t At;
  };
  std::vector<tKey> keys;
  keys.reserve(listing.Files.size());
  for (std::size_t i = 0; i < listing.Files.size(); ++i) {
    struct stat st {};
    const bool seen = ::stat(listing.Files[i].Path.c_str(), &st) == 0;
    keys.push_back(
        {seen ? WriteTimeOf(st) : -1e300, seen ? static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0)) : 0, i});
  }
  std::stable_sort(keys.begin(), keys.end(), [&](const tKey& a, const tKey& b) {
    if (a.Time != b.Time) return a.Time > b.Time;
    return CompareUtf16(listing.Files[a.At].Path, listing.Files[b.At].Path) < 0;
  });
  std::vector<tListed> files;
  files.reserve(keys.size());
  listing.Sizes.clear();
  for (const tKey& k : keys) {
    files.push_back(std::move(listing.Files[k.At]));
    listing.Sizes.push_back(k.Size);
  }
  listing.Files = std::move(files);
}

void tCache::ScanPart(const tListing& listing, std::size_t from, std::size_t to, double aLastWriteTime,
                      const std::string& aContent) {
  to = std::min(to, listing.Files.size());
  std::vector<tListed> part(listing.Files.begin() + static_cast<std::ptrdiff_t>(std::min(from, to)),
                            listing.Files.begin() + static_cast<std::ptrdiff_t>(to));
  ScanListed(part, from == 0 ? listing.Skips : fSkipped, aLastWriteTime, aContent, 0);
}

void tCache::ScanDirectory(const std::string& aDirectory, const std::string& aMask, bool aSub, double aLastWriteTime,
                           const std::string& aContent, int max) {
  if (Job) Job->Report(0);
  tFolderWalk walk(aMask, aSub, Job, OnSkipped);
  try {
    walk.Run(aDirectory);
  } catch (const tFolderError&) {
    // A skip without OnSkipped, or a top folder that cannot be read: the scan failed.
    ClearData();
    fSkipped = std::move(walk.Skips);
    throw;
  }
  std::sort(walk.Files.begin(), walk.Files.end());
  std::vector<tListed> listed;
  listed.reserve(walk.Files.size());
  for (std::string& p : walk.Files) listed.push_back({std::move(p), true});
  ScanListed(listed, std::move(walk.Skips), aLastWriteTime, aContent, max);
}

}  // namespace velmora::folder
