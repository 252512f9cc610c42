#pragma once

// Directory releases and the ordered list of them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "edifact/directories.h"

namespace velmora::edifact {

class tRelease {
 public:
  tElementDirectory ElementDirectory;      // owned
  tCodeListDirectory CodeListDirectory;    // owned
  tCompositeDirectory CompositeDirectory;  // owned
  tSegmentDirectory SegmentDirectory;      // owned
  tMessageDirectory MessageDirectory;      // owned
  std::vector<std::string> Files;          // source file names that tRef::FileIdx indexes (after EnsureLoaded)
  std::string Name;
  int Year = 0;
  std::string Revision;
  std::string Suffix;
  bool IstBase = false;
  bool IsVDA = false;
  // A service directory of other syntax versions: the service segments of the syntax versions
  // up to this one (and of the versions after it, when it is the newest), their composites and
  // elements, the rest taken over from the base release. 0 for every other release.
  int ServiceSyntax = 0;
  tRelease* Base = nullptr;  // borrowed: the first release of the list, nullptr for the first

  tRelease() = default;
  tRelease(const tRelease&) = delete;
  tRelease& operator=(const tRelease&) = delete;
  ~tRelease();

  // 1958 for base releases (the base and VDA); else 1900 + Year from 80 on, 2000 + Year below.
  int CalendarYear() const;
  // Takes over the base release's definitions into all five directories.
  void AddBaseEntries();
  void Clear();
  // Reads one release record, running the take-over and the linking between directories.
  void Load(tTaggedReader& r);
  // Reads the first part of the record alone: names and flags. The source file names and the
  // definitions are read when first needed (EnsureLoaded) from piece, the record's compressed
  // bytes after a full flush (borrowed; they must outlive the release).
  void LoadOnDemand(std::span<const std::uint8_t> piece);
  // Reads the definitions of a release loaded on demand, once; raises what reading raises.
  // Safe to call from several threads: one reads, the others wait for it.
  void EnsureLoaded();
  // Writes the record; a release that is not a base release writes only its own definitions.
  void Save(tTaggedWriter& w);
  // Marks every element, code, composite and segment as belonging to the base release.
  void MarkBased();

 private:
  // Without files, stops before the source file names.
  void LoadHeader(tTaggedReader& r, bool files = true);
  void LoadDefinitions(tTaggedReader& r);
  std::span<const std::uint8_t> fPending;  // the record still to read; empty once read
  std::atomic<bool> fHasPending{false};    // !fPending.empty(), for the look-up without a lock
};

// Which compiled release a UN/EDIFACT message header names, and how closely it matches.
struct tReleaseMatch {
  enum tKind {
    rmExact,             // the named release itself
    rmOlder,             // a UN release we lack: the newest compiled one not after it
    rmNotInDirectories,  // another agency's version, or a UN release with nothing to stand in
  };
  tRelease* Release = nullptr;  // borrowed; nullptr for rmNotInDirectories
  tKind Kind = rmNotInDirectories;
  std::string Named;  // the release the header names, written as releases are named: "D.25A", "91.2", "02.001"
};

class tReleases {
 public:
  int Count() const { return static_cast<int>(fItems.size()); }
  tRelease* operator[](int i) const { return fItems[static_cast<std::size_t>(i)].get(); }
  auto begin() const { return fItems.begin(); }
  auto end() const { return fItems.end(); }
  tRelease* Base() const { return fItems.empty() ? nullptr : fItems.front().get(); }
  tRelease* Last() const { return fItems.empty() ? nullptr : fItems.back().get(); }
  // Appends a release; the list owns it.
  tRelease* Add(std::unique_ptr<tRelease> r);
  // Find, Lookup and LookupVDA give releases loaded on demand read (EnsureLoaded).
  tRelease* Find(const std::string& name) const;
  void ClearData();

  void Load(tTaggedReader& r);
  // beforeRelease, when given, is called before each release record is written.
  void Save(tTaggedWriter& w, const std::function<void()>& beforeRelease = {});

  // The release of a UN/EDIFACT message from the version and release of its header; nullptr if none.
  tRelease* Lookup(const std::string& msgVersion, const std::string& msgRelease) const;
  // The release of a UN/EDIFACT message from the controlling agency (0051, may be empty), the
  // version (0052) and the release (0054) of its header. Never the base or the VDA release.
  // "D:96A" and "90:1" name their release; "1:911" is the early form of "91.1"; a D or S release
  // we lack ("D:25A") gives the newest UN release before it; another agency or a version that is
  // not a UN one gives no release. Safe to call from several threads, as Find is.
  tReleaseMatch Resolve(std::string_view agency, std::string_view version, std::string_view release) const;
  // The VDA release whose message starts with the record type firstRecord; nullptr if none.
  tRelease* LookupVDA(const std::string& firstRecord, std::string& msgType) const;
  // The VDA release, read (EnsureLoaded); nullptr when the directories have none.
  tRelease* VDA() const;
  // The release whose service segments (UNB, UNG, UNH, UNT, UNE, UNZ) are those of a syntax
  // version (S001/0002): the service directory of the first ServiceSyntax at or after it,
  // else of the newest; the base release for version 0 (none read) or when there is none.
  // Safe to call from several threads, as Find is.
  tRelease* ServiceSegments(int syntaxVersion) const;

  // Release order: CalendarYear, then Revision.
  static int Compare(const tRelease& a, const tRelease& b);

 private:
  tRelease* LookupByHeader(const std::string& msgVersion, const std::string& msgRelease) const;

  std::vector<std::unique_ptr<tRelease>> fItems;
};

}  // namespace velmora::edifact
