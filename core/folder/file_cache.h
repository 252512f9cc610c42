#pragma once

// The files of a folder held in memory: one entry per file that passed the scan's filters,
// with its lines, format and time, kept in a Tabrix list (newest first) so that a grid can
// show them like any other table.

#include <cstdint>
#include <functional>
#include <memory>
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

// (files read so far, files listed)
using tCacheOnScanUpdate = std::function<void(int atFile, int ofFiles)>;
// A file the scan could not read, with the platform's text; the scan goes on.
using tCacheOnSkipped = std::function<void(const std::string& path, const std::string& error)>;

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
  // every tenth file read and (N, N) at the end. A file that cannot be read ends the scan
  // with tFolderError, the entries read so far kept, unless OnSkipped is set: then it is
  // reported there and the scan goes on. A folder that is missing raises tFolderError.
  // The entries held before stay until the scan is done (or fails), then give way to the new
  // ones; a scan that Job stops throws edifact::tJobStopped and leaves them and the filters as
  // they were.
  void ScanDirectory(const std::string& aDirectory, const std::string& aMask, bool aSub, double aLastWriteTime,
                     const std::string& aContent, int max);
  // The same over a list of paths instead of a folder's listing.
  void ScanFiles(const std::vector<std::string>& paths, double aLastWriteTime, const std::string& aContent, int max);
  // Inserts at the place that keeps the list's order; the cache owns the entry from here on.
  void Add(tFileEntry* aFileEntry);

  tCacheOnScanUpdate OnScanUpdate;
  tCacheOnSkipped OnSkipped;
  // Files larger than this many bytes are not read but fail as unreadable ones do (0: any
  // size): a file is held in memory many times over once parsed.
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

 private:
  // Reads one listed file into a new entry when it passes the filters; nullptr otherwise.
  std::unique_ptr<tFileEntry> ReadListed(const std::string& path);

  std::unique_ptr<tFileEntries> fFileEntries;  // owned, with its entries
  double fFilterWriteTime = 0;
  std::string fFilterContent;
  int fFilterMax = 0;
};

}  // namespace velmora::folder
