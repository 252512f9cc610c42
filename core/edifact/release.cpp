/*
 * Loads, saves and searches releases, each a header plus five directories that point into one
 * another. A full load reads the records in order, the base release first, because later ones take
 * definitions over from it. An on-demand load keeps the header and the compressed bytes, and
 * EnsureLoaded inflates the rest when a search settles on that release. Searches therefore compare
 * header fields only and load just the release they return. Directories are filled from elements
 * up to messages and cleared the other way round, since the higher ones borrow from the lower.
 */
#include "edifact/release.h"

#include "edifact/tagged_stream.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <stdexcept>

namespace velmora::edifact {

namespace {

// The cast to unsigned char matters here and below: the character functions are undefined for a
// negative char, which a byte above 127 can be.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Sizes are compared first because std::equal takes its length from a alone and would run past the
// end of a shorter b.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// False for empty text, so a missing release part never counts as a number.
bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Two-digit years turn over at 80: 96 gives 1996, 13 gives 2013, 79 gives 2079.
int CalendarYearOf(int yy) {
  return yy >= 80 ? 1900 + yy : 2000 + yy;
}

// The release order of Compare, on its two keys.
int CompareOrder(int yearA, std::string_view revA, int yearB, std::string_view revB) {
  // The year decides first; revisions are compared as text, so "A" comes before "B" within a year.
  if (yearA != yearB) return yearA < yearB ? -1 : 1;
  int c = revA.compare(revB);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// A release of the UN directories: neither the base (service) release nor the VDA one.
bool IsUnDirectory(const tRelease& r) {
  return !r.IstBase && !r.IsVDA && r.ServiceSyntax == 0;
}

}  // namespace

tRelease::~tRelease() {
  Clear();
}

int tRelease::CalendarYear() const {
  // Base and service releases have no place among the dated directories; 1958 sorts them before
  // any two-digit year, the earliest of which is 1980.
  if (IstBase || ServiceSyntax > 0) return 1958;
  return Year >= 80 ? 1900 + Year : 2000 + Year;
}

void tRelease::AddBaseEntries() {
  if (!Base) return;
  ElementDirectory.TakeOver(Base->ElementDirectory);
  CodeListDirectory.TakeOver(Base->CodeListDirectory);
  CompositeDirectory.TakeOver(Base->CompositeDirectory);
  SegmentDirectory.TakeOver(Base->SegmentDirectory);
  MessageDirectory.TakeOver(Base->MessageDirectory);
}

// Users go before what they use: messages point to segments, elements and codes point to each
// other without owning. Lower directories must outlive the higher ones that borrow from them.
void tRelease::Clear() {
  MessageDirectory.ClearData();
  SegmentDirectory.ClearData();
  CompositeDirectory.ClearData();
  CodeListDirectory.ClearData();
  ElementDirectory.ClearData();
}

// Messages carry no such mark; only the four kinds of definitions below them do.
void tRelease::MarkBased() {
  for (auto* d : ElementDirectory) d->Based = true;
  for (auto* d : CodeListDirectory) d->Based = true;
  for (auto* d : CompositeDirectory) d->Based = true;
  for (auto* d : SegmentDirectory) d->Based = true;
}

void tRelease::Load(tTaggedReader& r) {
  LoadHeader(r);
  LoadDefinitions(r);
}

void tRelease::LoadOnDemand(std::span<const std::uint8_t> piece) {
  // A full flush resets the compressor's history, so a piece that starts right after one can be
  // inflated without the bytes before it.
  tInflateSource inflater(piece, tInflateSource::pcAfterFullFlush);
  tTaggedReader r(inflater, 256);  // the names only: inflate little of the record
  // Stops before the file names, which EnsureLoaded fetches later; Name, Year, Revision and the
  // kind flags are enough for searching.
  LoadHeader(r, false);
  fPending = piece;
  // Set last, with release order, so that a thread seeing the flag also sees fPending.
  fHasPending.store(!piece.empty(), std::memory_order_release);
}

void tRelease::EnsureLoaded() {
  // Fast path without the lock: once the flag reads false, the acquire pairs with the release
  // store below and the definitions are complete for this thread.
  if (!fHasPending.load(std::memory_order_acquire)) return;
  // Releases are read seldom and briefly: one lock for all of them.
  static std::mutex loading;
  const std::lock_guard<std::mutex> lock(loading);
  // Another thread may have finished the load while this one waited for the lock.
  if (fPending.empty()) return;
  tInflateSource inflater(fPending, tInflateSource::pcAfterFullFlush);
  tTaggedReader r(inflater, 256 * 1024);  // one release: no need for the large buffer
  try {
    // Past the header, read already: other threads read it meanwhile.
    tRelease header;
    // The header has to be read again to reach the definitions behind it, but goes into a
    // temporary so that Name, Year and the others are not written while searches read them without
    // the lock. Only Files, left out earlier, is moved over.
    header.LoadHeader(r);
    LoadDefinitions(r);
    Files = std::move(header.Files);
  } catch (...) {
    Clear();  // nothing half read stays; the next call fails the same way
    throw;
  }
  // Reached only on success: after an exception fPending and the flag stay set. The flag is
  // cleared last, as it is what lets other threads skip the lock.
  fPending = {};
  fHasPending.store(false, std::memory_order_release);
}

void tRelease::LoadHeader(tTaggedReader& r, bool files) {
  std::int32_t version = r.ReadInteger();
  if (version > 3) {
    throw std::runtime_error("Datei-Version 1oder 2 erwartet, aber " + std::to_string(version) + " gefunden!");
  }
  Name = r.ReadString();
  Year = r.ReadInteger();
  Revision = r.ReadString();
  Suffix = r.ReadString();
  // Fields came in by version: a version 1 record has neither flag nor syntax number, version 2
  // adds IsVDA, version 3 also ServiceSyntax. Reading a field the record lacks would shift
  // everything after it.
  IsVDA = version >= 2 ? r.ReadBoolean() : false;
  ServiceSyntax = version >= 3 ? r.ReadInteger() : 0;
  if (ServiceSyntax < 0 || ServiceSyntax > 99)
    throw tReaderError("Count out of range: " + std::to_string(ServiceSyntax));
  // The record stores the name of its base; an empty name marks the base release itself.
  IstBase = r.ReadString().empty();
  if (!files) return;
  std::int32_t f = r.ReadInteger();
  // Checked before reserve: a negative count would turn into a huge size_t, and a damaged one
  // could ask for far too much memory.
  if (f < 0 || f > 1'000'000) throw tReaderError("Count out of range: " + std::to_string(f));
  Files.clear();
  Files.reserve(static_cast<std::size_t>(f));
  for (std::int32_t i = 0; i < f; ++i) Files.push_back(r.ReadString());
}

void tRelease::LoadDefinitions(tTaggedReader& r) {
  // IsVDA must already be set from the header, as it decides whether base definitions are mixed
  // in. A VDA release stays on its own even when Base is set.
  const bool takeOver = Base && !IsVDA;
  ElementDirectory.Load(r);
  // Each take-over comes before the next directory is read, so composites, segments and messages
  // are resolved against directories that already include the base definitions.
  if (takeOver) ElementDirectory.TakeOver(Base->ElementDirectory);
  CodeListDirectory.Load(r);
  if (takeOver) CodeListDirectory.TakeOver(Base->CodeListDirectory);
  CodeListDirectory.CodeListToElements(ElementDirectory, false);
  CompositeDirectory.Load(r, ElementDirectory);
  if (takeOver) CompositeDirectory.TakeOver(Base->CompositeDirectory);
  SegmentDirectory.Load(r, ElementDirectory, CompositeDirectory);
  // Before the take-over: a segment of the base release names the base release. Naming the
  // release read last would write to definitions every release shares, on whichever thread
  // reads a release on demand, while others read them.
  for (auto* s : SegmentDirectory) s->Release = this;
  if (takeOver) SegmentDirectory.TakeOver(Base->SegmentDirectory);
  MessageDirectory.Load(r, SegmentDirectory);
  for (auto* m : MessageDirectory) m->Release = this;
  if (takeOver) MessageDirectory.TakeOver(Base->MessageDirectory);
}

void tRelease::Save(tTaggedWriter& w) {
  // A release without a base has nothing to borrow from; the flag tells the directories so.
  const bool all = Base == nullptr;
  // Version 3 records carry the syntax version of a service directory; the others stay version 2.
  w.WriteInteger(ServiceSyntax > 0 ? 3 : 2);
  w.WriteString(Name);
  w.WriteInteger(Year);
  w.WriteString(Revision);
  w.WriteString(Suffix);
  w.WriteBoolean(IsVDA);
  if (ServiceSyntax > 0) w.WriteInteger(ServiceSyntax);
  // Must match LoadHeader: a release without Base writes an empty name too and so reads back as
  // the base release.
  w.WriteString(IstBase || !Base ? std::string() : Base->Name);
  w.WriteInteger(static_cast<std::int32_t>(Files.size()));
  for (const auto& f : Files) w.WriteString(f);
  ElementDirectory.Save(w, all);
  CodeListDirectory.Save(w, all);
  CompositeDirectory.Save(w, all);
  SegmentDirectory.Save(w, all);
  MessageDirectory.Save(w);
}

// ---------------------------------------------------------------- tReleases

tRelease* tReleases::Add(std::unique_ptr<tRelease> r) {
  fItems.push_back(std::move(r));
  return fItems.back().get();
}

tRelease* tReleases::Find(const std::string& name) const {
  for (const auto& r : fItems) {
    // Exact and case-sensitive, unlike the name match in Resolve; the first release of that name
    // wins.
    if (r->Name == name) {
      r->EnsureLoaded();
      return r.get();
    }
  }
  return nullptr;
}

void tReleases::ClearData() {
  // Later releases borrow the base release's definitions: free them first.
  while (!fItems.empty()) fItems.pop_back();
}

int tReleases::Compare(const tRelease& a, const tRelease& b) {
  return CompareOrder(a.CalendarYear(), a.Revision, b.CalendarYear(), b.Revision);
}

void tReleases::Load(tTaggedReader& r) {
  ClearData();
  if (r.ReadInteger() != 1) throw std::runtime_error("Version 1 erwartet");
  std::int32_t n = r.ReadInteger();
  if (n < 0 || n > 100'000) throw tReaderError("Count out of range: " + std::to_string(n));
  for (std::int32_t i = 0; i < n; ++i) {
    auto rel = std::make_unique<tRelease>();
    tRelease* p = rel.get();
    // Set before Load, because LoadDefinitions takes over from Base while reading.
    if (i > 0) p->Base = Base();
    Add(std::move(rel));
    p->Load(r);
    if (i == 0) {
      if (!p->IstBase) throw std::runtime_error("Base Release erwartet");
      // Marked once the first record is complete and before any later release takes these
      // definitions over.
      p->MarkBased();
    }
  }
}

void tReleases::Save(tTaggedWriter& w, const std::function<void()>& beforeRelease) {
  w.WriteInteger(1);
  w.WriteInteger(Count());
  for (const auto& r : fItems) {
    // Called between records, after the two leading integers, so the caller can flush the stream
    // and note where each record starts.
    if (beforeRelease) beforeRelease();
    r->Save(w);
  }
}

tRelease* tReleases::Lookup(const std::string& msgVersion, const std::string& msgRelease) const {
  tRelease* r = LookupByHeader(msgVersion, msgRelease);
  if (r) r->EnsureLoaded();
  return r;
}

tRelease* tReleases::LookupByHeader(const std::string& msgVersion, const std::string& msgRelease) const {
  int number = 0;
  std::string revision;
  // A numeric version names an early directory ("90" with release "1"). Any all-digit
  // version takes this path, so that 88.1 is found as well as 90.1 .. 93.2.
  const bool numeric =
      !msgVersion.empty() && msgVersion.size() <= 9 && msgVersion.find_first_not_of("0123456789") == std::string::npos;
  if (numeric) {
    number = std::stoi(msgVersion);
    // The size limit of 9 digits above keeps std::stoi within an int.
    revision = msgRelease;
  } else {
    std::string digits;
    // Digits of both parts are joined and a later capital replaces an earlier one: "D" with "96A"
    // gives 96 and "A".
    for (char c : msgVersion + msgRelease) {
      if (c >= '0' && c <= '9') {
        digits += c;
      } else if (c >= 'A' && c <= 'Z') {
        revision = std::string(1, c);
      }
    }
    if (digits.empty()) return nullptr;
    std::size_t first = digits.find_first_not_of('0');
    // Leading zeros don't count towards the limit: "01B" gives year 1, as stored in Year.
    if (first != std::string::npos && digits.size() - first > 9) return nullptr;
    number = first == std::string::npos ? 0 : std::stoi(digits);
  }
  tRelease* found = nullptr;
  // No break: among equal matches the last in the list wins, and likewise in the two looser passes
  // below, first by year alone, then by any Year not below the number.
  for (const auto& r : fItems) {
    if (r->Year == number && r->Revision == revision) found = r.get();
  }
  if (found) return found;
  for (const auto& r : fItems) {
    if (r->Year == number) found = r.get();
  }
  if (found) return found;
  for (const auto& r : fItems) {
    if (r->Year >= number) found = r.get();
  }
  return found;
}

tReleaseMatch tReleases::Resolve(std::string_view agency, std::string_view version, std::string_view release) const {
  agency = Trim(agency);
  version = Trim(version);
  release = Trim(release);
  tReleaseMatch m;
  // The name as asked for, kept in the result when nothing matches, so the caller can still show
  // it.
  m.Named = release.empty() ? std::string(version) : std::string(version) + "." + std::string(release);
  if (!agency.empty() && agency != "UN") return m;  // another agency's directories

  const std::string v = Upper(version);
  const std::string rel = Upper(release);
  auto exact = [&](const std::string& name) -> tRelease* {
    for (const auto& r : fItems) {
      if (IsUnDirectory(*r) && EqualsNoCase(r->Name, name)) return r.get();
    }
    return nullptr;
  };
  auto found = [&](tRelease* r, tReleaseMatch::tKind kind) {
    r->EnsureLoaded();
    m.Release = r;
    m.Kind = kind;
    // An exact match takes the stored spelling; an older substitute leaves Named as the release
    // asked for.
    if (kind == tReleaseMatch::rmExact) m.Named = r->Name;
    return m;
  };

  // The early directories: "90:1" names 90.1; versions 1 and 2 carry the same as "901".
  const bool earlyYear = v.size() == 2 && AllDigits(v) && v >= "88" && v <= "93";
  if (earlyYear && rel.size() == 1 && AllDigits(rel)) {
    m.Named = v + "." + rel;
  } else if ((v == "1" || v == "2") && rel.size() == 3 && AllDigits(rel)) {
    // For example version "2" with release "912" becomes "91.2".
    m.Named = rel.substr(0, 2) + "." + rel.substr(2);
  } else if (v == "D" || v == "S") {
    m.Named = v + "." + rel;
  } else {
    return m;  // not a UN version
  }
  if (tRelease* r = exact(m.Named)) return found(r, tReleaseMatch::rmExact);
  if (v != "D" && v != "S") return m;  // an early release we do not have

  // A D or S release we do not have: "25A", or a longer form such as "13131B" (the year is
  // the leading two digits, the revision the last capital letter).
  const std::size_t letter = rel.find_last_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  if (rel.size() < 3 || !AllDigits(std::string_view(rel).substr(0, 2)) || letter == std::string::npos) return m;
  const int year = CalendarYearOf((rel[0] - '0') * 10 + (rel[1] - '0'));
  const std::string_view revision = std::string_view(rel).substr(letter, 1);
  tRelease* best = nullptr;
  for (const auto& r : fItems) {
    // Base and service releases must be left out: their year of 1958 would make them pass as older
    // directories. Asked for 13131B, this keeps releases up to 2013 B and the latest of them wins.
    if (!IsUnDirectory(*r) || CompareOrder(r->CalendarYear(), r->Revision, year, revision) > 0) continue;
    const int c = best ? Compare(*r, *best) : 1;
    // Of two releases in the same place (D.93A, S.93A) the one of the named version.
    if (c > 0 || (c == 0 && r->Name.starts_with(v))) best = r.get();
  }
  // Everything held is later than the release asked for.
  if (!best) return m;
  return found(best, tReleaseMatch::rmOlder);
}

// Picks the lowest service syntax that covers the one asked for, else the highest held: with 3 and
// 4 present, 2 gives 3 and 5 gives 4. Without service releases the base serves.
tRelease* tReleases::ServiceSegments(int syntaxVersion) const {
  if (syntaxVersion <= 0) return Base();
  tRelease *covering = nullptr, *newest = nullptr;
  for (const auto& r : fItems) {
    if (r->ServiceSyntax == 0) continue;
    if (!newest || r->ServiceSyntax > newest->ServiceSyntax) newest = r.get();
    if (r->ServiceSyntax >= syntaxVersion && (!covering || r->ServiceSyntax < covering->ServiceSyntax))
      covering = r.get();
  }
  tRelease* chosen = covering ? covering : newest;
  if (!chosen) return Base();
  chosen->EnsureLoaded();
  return chosen;
}

tRelease* tReleases::LookupVDA(const std::string& firstRecord, std::string& msgType) const {
  tRelease* r = VDA();
  if (!r) return nullptr;
  // A VDA message is known by the tag of its first segment; msgType is left untouched when none
  // matches.
  for (auto* m : r->MessageDirectory) {
    const tSegmentDefinition* s = m->FirstSegment();
    if (s && s->Tag() == firstRecord) {
      msgType = m->Name();
      return r;
    }
  }
  return nullptr;
}

tRelease* tReleases::VDA() const {
  for (const auto& r : fItems) {
    if (!r->IsVDA) continue;
    // Loaded here because LookupVDA walks the messages right away.
    r->EnsureLoaded();
    return r.get();
  }
  return nullptr;
}

}  // namespace velmora::edifact
