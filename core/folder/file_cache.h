#pragma once

// The files of a folder held in memory: one entry per file that passed the scan's filters,
// with its lines, format and time, kept in a Tabrix list (newest first) so that a grid can
// show them like any other table.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "edifact/job_control.h"
#include "tabrix/object_base.h"
#include "tabrix/object_list.h"

namespace velmora::message {
class tInterchange;
}

namespace velmora::folder {

class tFileEntry : public tabrix::tTabrixObjectBase {
 public:
  static std::string ClassName() { return "tFileEntry"; }
  // The field numbers (GetValue), as section aSection named "File".
  enum : std::int32_t { fiFormat, fiFilename, fiPath, fiFiledate, fiFilesize, fiArchive };
  static void SetFieldInfo(tabrix::TTabrixFieldInfoList& aFieldInfo, std::int32_t aSection,
                           const std::string& aPraefix);
  tabrix::tVariant GetValue(std::int64_t idx) const override;
  void SetValue(std::int64_t idx, const tabrix::tVariant& Value) override;

  // Format, name, size, time, archive flag, path and lines.
  void Assign(const tFileEntry& fSource);
  // Path, time, size and lines of a file on disk; raises tFolderError for a file that is
  // missing or cannot be read.
  void Load(const std::string& aFilename);

  const std::string& Filename() const { return fFilename; }
  const std::string& PathFilename() const { return fPathFilename; }
  // Also sets Filename to the name part.
  void SetPathFilename(const std::string& v);
  double LastWriteTime() const { return fLastWriteTime; }  // local time, days since 1899-12-30
  void SetLastWriteTime(double v) { fLastWriteTime = v; }
  std::int64_t Size() const { return fSize; }
  void SetSize(std::int64_t v) { fSize = v; }
  const std::string& Format() const { return fFormat; }
  void SetFormat(std::string v) { fFormat = std::move(v); }
  bool IsArchive() const { return fIsArchive; }
  void SetIsArchive(bool v) { fIsArchive = v; }
  std::vector<std::string>& Data() { return fData; }
  const std::vector<std::string>& Data() const { return fData; }
  // An interchange made of the file by whoever needs one (borrowed). tEDIFACTCache keeps
  // digests of the messages instead and leaves it unset.
  message::tInterchange* RefObject() const { return fRefObject; }
  void SetRefObject(message::tInterchange* v) { fRefObject = v; }

  // The lines joined with CR LF, as the content filter searches them and the parser reads them.
  std::string Text() const;

 private:
  std::string fFormat;
  std::string fFilename;
  std::int64_t fSize = 0;  // -1 when it cannot be read
  double fLastWriteTime = 0;
  bool fIsArchive = false;
  std::vector<std::string> fData;
  std::string fPathFilename;
  message::tInterchange* fRefObject = nullptr;
};

// Newest first; equal times by path.
class tFileEntries : public tabrix::tTabrixObjectList<tFileEntry> {
 public:
  tFileEntries();
  std::string ClassName() const override { return "tFileEntries"; }
};

// A file or folder the scan did not read, and why. Path holds the bytes the system names it by
// (for opening it again); Reason is English and shows any path in it as ShownPath does.
struct tSkippedPath {
  enum tWhy {
    swPermissionDenied,
    swTooLarge,      // larger than tCache::MaxFileSize, or grew past it while it was read
    swNotRegular,    // a FIFO, socket or device found in a folder (named in a list, it is read)
    swUnreadable,    // the system's error, in Reason
    swVanished,      // listed, then gone before it was read
    swChanged,       // changed each time it was read
    swLinkLoop,      // a symbolic link that leads back to itself or to a folder above it
    swDanglingLink,  // a symbolic link to nothing
    swSameFile,      // reached before under another name (a link, a hard link): read there
    swSameFolder,    // a link to a folder read before under another name
  };
  std::string Path;
  bool IsFolder = false;
  tWhy Why = swUnreadable;
  std::string Reason;

  // "PATH: REASON", or "folder PATH: REASON", the path shown as ShownPath does.
  std::string Text() const;
};

// A failure of the file cache, with the platform's text.
class tFolderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "EDIFACT", "VDA", "EBCDIC VDA" or "?" from a file's first line; lines are converted from
// EBCDIC when it is "EBCDIC VDA". The lines hold the bytes as read.
std::string DetectFormat(std::vector<std::string>& lines);
// True when name matches mask, "*" standing for any run of characters, "?" for one.
bool MatchesMask(std::string_view name, std::string_view mask);
// The local time of a file's modification time, in days since 1899-12-30.
double FileTimeToDateTime(std::int64_t secondsSinceEpoch, std::int64_t nanoseconds);

// A path as a table or a message shows it: file names on Linux are any bytes but "/" and NUL,
// a table's text is UTF-8. Bytes that are part of a well-formed UTF-8 sequence of a printable
// character stand as they are; every other byte (one of no such sequence, a control character
// of C0 or C1, DEL) becomes \xHH (two upper-case hex digits), and a backslash becomes two, so
// that PathFromShown gives the bytes back and a name can never start a new line or a
// terminal's escape sequence.
std::string ShownPath(std::string_view path);
// The bytes of a path ShownPath showed; nullopt for a text it cannot have made (a backslash
// before anything but a backslash or xHH).
std::optional<std::string> PathFromShown(std::string_view shown);

// (files read so far, files listed)
using tCacheOnScanUpdate = std::function<void(int atFile, int ofFiles)>;
// A file or folder the scan skips, when it skips it; the scan goes on.
using tCacheOnSkipped = std::function<void(const tSkippedPath& skipped)>;

class tCache {
 public:
  tCache();
  virtual ~tCache();
  tCache(const tCache&) = delete;
  tCache& operator=(const tCache&) = delete;

  int Count() const { return static_cast<int>(fFileEntries->Count()); }
  tFileEntries& Items() const { return *fFileEntries; }
  // Empties the list without freeing the entries (a subclass releases what it attached first).
  virtual void ClearData();

  // Reads the files of aDirectory (and its sub-folders with aSub) whose names match aMask,
  // changed after aLastWriteTime (0: any time), holding aContent (empty: any), at most max
  // of them (0: no limit). Files are taken in path order. Progress goes to OnScanUpdate for
  // every tenth file read and (N, N) at the end.
  // Only regular files are read. A symbolic link is followed: to a file, which is read once
  // however many names lead to it (so is a file with several hard links); to a folder (with
  // aSub), which is read once too, and not at all when it is one the link stands in (a loop).
  // Whatever matches the mask (and with aSub every folder) but is not read is skipped, with
  // its reason (tSkippedPath): a FIFO or device, a dangling link or link loop, a file too
  // large, one that cannot be opened or read, that vanished or kept changing while it was
  // read, a sub-folder that cannot be listed. A skip ends the scan with tFolderError, the
  // entries read so far kept, unless OnSkipped is set: then it is reported there (as it is
  // found: the folder's while listing, the files' in path order) and the scan goes on.
  // A top folder that is missing, no folder or cannot be listed raises tFolderError naming it.
  // The entries and skips held before stay until the scan is done (or fails), then give way
  // to the new ones; a scan that Job stops throws edifact::tJobStopped and leaves them and the
  // filters as they were.
  void ScanDirectory(const std::string& aDirectory, const std::string& aMask, bool aSub, double aLastWriteTime,
                     const std::string& aContent, int max);
  // The same over a list of paths instead of a folder's listing; a path that names no regular
  // file (a device, a FIFO) is read too, up to MaxFileSize, as its user named it.
  void ScanFiles(const std::vector<std::string>& paths, double aLastWriteTime, const std::string& aContent, int max);
  // Inserts at the place that keeps the list's order; the cache owns the entry from here on.
  void Add(tFileEntry* aFileEntry);

  // A path to read: one of a folder's regular files (or links to one), or one the user listed.
  struct tListed {
    std::string Path;
    bool FromFolder = false;
  };
  // The files a scan reads, listed but not read, for a run that takes them a part at a time and
  // never holds all of them: in the order the entries would have (newest first by the time at
  // listing, equal times by path), each with its size then; Skips: what listing skipped.
  struct tListing {
    std::vector<tListed> Files;
    std::vector<std::uint64_t> Sizes;
    std::vector<tSkippedPath> Skips;
  };
  // What ScanDirectory and ScanFiles would read, listed as they list it (OnSkipped told of the
  // listing's skips, and a top folder that cannot be read raising tFolderError); nothing read.
  tListing ListDirectory(const std::string& aDirectory, const std::string& aMask, bool aSub);
  tListing ListFiles(const std::vector<std::string>& paths);
  // Reads Files[from, to) of the listing in place of the entries held, as a scan with those
  // filters (and no max) reads them. The skips go on from those held (from the listing's at
  // from 0), so that Skipped() is what the parts so far skipped.
  void ScanPart(const tListing& listing, std::size_t from, std::size_t to, double aLastWriteTime,
                const std::string& aContent);

  tCacheOnScanUpdate OnScanUpdate;
  tCacheOnSkipped OnSkipped;
  // Files larger than this many bytes are not read but skipped (0: any size): a file is held
  // in memory many times over once parsed. A file of exactly this size is read.
  std::uint64_t MaxFileSize = 0;
  // Threads that read files at the same time (0: one per processor the process may run on).
  int Threads = 0;
  // Borrowed, when set: ScanDirectory and ScanFiles report the files read (listing a folder
  // counts as none of it) and stop when asked to, as the header of job_control.h says; so
  // does tEDIFACTCache::CreateMessages.
  edifact::tJobControl* Job = nullptr;
  double FilterWriteTime() const { return fFilterWriteTime; }
  const std::string& FilterContent() const { return fFilterContent; }
  int FilterMax() const { return fFilterMax; }
  // What the last scan skipped, by path; empty when it skipped nothing.
  const std::vector<tSkippedPath>& Skipped() const { return fSkipped; }

 private:
  // Reads one listed file into a new entry when it passes the filters; nullptr otherwise.
  // Throws tSkippedPath for a file that is skipped.
  std::unique_ptr<tFileEntry> ReadListed(const tListed& listed) const;
  static void SortListing(tListing& listing);
  void ScanListed(const std::vector<tListed>& listed, std::vector<tSkippedPath> skipped, double aLastWriteTime,
                  const std::string& aContent, int max);

  std::unique_ptr<tFileEntries> fFileEntries;  // owned, with its entries
  double fFilterWriteTime = 0;
  std::string fFilterContent;
  int fFilterMax = 0;
  std::vector<tSkippedPath> fSkipped;
};

}  // namespace velmora::folder
