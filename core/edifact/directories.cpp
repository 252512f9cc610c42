/*
 * Reads and writes the five sorted directories of a release and resolves the references between
 * them. Stored records name their targets by number, code or tag; loading turns these into
 * pointers borrowed from directories read earlier, so elements come before composites, both before
 * segments, and segments before messages. Code lists are read with bare element numbers and linked
 * afterwards by CodeListToElements. Load appends in stored order without sorting, so the binary
 * searches rely on data written in key order, as Save does.
 */
#include "edifact/directories.h"

#include "edifact/conversions.h"
#include "edifact/tagged_stream.h"
#include "edifact/text_table.h"

#include <stdexcept>

namespace velmora::edifact {

namespace {

// Equal indexes mean equal texts and skip the table. Otherwise the texts decide, because the order
// of the indexes says nothing about the order of the texts. Only the sign of the result counts.
int CompareText(int idxA, int idxB) {
  if (idxA == idxB) return 0;
  const auto& t = TextTable();
  return t.View(idxA).compare(t.View(idxB));
}

// Collects the pointers first because the number of records is written ahead of them and must
// match what the filter lets through. The sorted order is kept, so the written subset is sorted
// too.
template <class List>
std::vector<typename std::remove_pointer_t<typename List::value_type>*> ToWrite(const List& items, bool all) {
  std::vector<typename std::remove_pointer_t<typename List::value_type>*> out;
  out.reserve(items.size());
  for (auto* d : items) {
    if (all || !d->Based) out.push_back(d);
  }
  return out;
}

// Counts beyond these cannot come from a sound file; they are refused before anything is
// allocated for them.
constexpr std::int32_t kMaxDefinitions = 10'000'000;
constexpr std::int32_t kMaxEntries = 100'000;

// Refuses negative counts as well: the callers cast n to std::size_t, where -1 would become a huge
// size. The limit itself is still allowed.
void CheckCount(std::int32_t n, std::int32_t limit) {
  if (n < 0 || n > limit) throw tReaderError("Count out of range: " + std::to_string(n));
}

// Reads n fixed-size records straight into their definitions, in chunks, so that a damaged
// count fails at the end of the data instead of allocating for it up front.
template <class Dir>
void ReadRecords(tTaggedReader& r, Dir& dir, std::int32_t n) {
  // With n = 150000 the chunks are 65536, 65536 and 18928 records.
  constexpr std::size_t kChunk = 65536;
  for (std::size_t done = 0; done < static_cast<std::size_t>(n);) {
    std::size_t k = std::min(kChunk, static_cast<std::size_t>(n) - done);
    // A new block leaves the earlier ones where they are, so the pointers already appended stay
    // valid while later chunks are read.
    dir.ReserveOwned(k);
    dir.Reserve(done + k);
    for (std::size_t i = 0; i < k; ++i) {
      auto& d = dir.NewOwned();
      // The bytes go straight into rec, so the layout of that struct is the file format: a changed
      // member or padding makes existing files unreadable. Save writes the same bytes.
      r.ReadRaw(&d.rec, sizeof d.rec);
      dir.Append(&d);
    }
    done += k;
  }
}

}  // namespace

// The element number is the first key, which puts all codes of one element side by side;
// CodeListToElements depends on that. Within an element the values sort as text, so "10" comes
// before "9".
int tCodeListOrder::Compare(const tCodeListDefinition& a, const tCodeListDefinition& b) {
  if (a.ElementNo() != b.ElementNo()) return a.ElementNo() < b.ElementNo() ? -1 : 1;
  int c = CompareText(a.rec.fValueIdx, b.rec.fValueIdx);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Only the name is the key. Version and release take no part, so messages of the same name count
// as equal in Find, AddIfNotExists and TakeOver.
int tMessageOrder::Compare(const tMessageDefinition& a, const tMessageDefinition& b) {
  int c = CompareText(a.fNameIdx, b.fNameIdx);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// ---------------------------------------------------------------- elements

tElementDefinition* tElementDirectory::GetElementNo(int no) const {
  // The hint may be out of date or replaced by another thread, so it is read once into a local,
  // checked against the range and confirmed by comparing the number. Relaxed ordering is enough
  // because it carries just a position and publishes no other data.
  const int last = fLastIdx.load(std::memory_order_relaxed);
  if (last >= 0 && last < Count() && fItems[static_cast<std::size_t>(last)]->No() == no) {
    return fItems[static_cast<std::size_t>(last)];
  }
  auto it = std::lower_bound(fItems.begin(), fItems.end(), no,
                             [](const tElementDefinition* a, int k) { return a->No() < k; });
  // A failed look-up leaves the hint as it was.
  if (it == fItems.end() || (*it)->No() != no) return nullptr;
  fLastIdx.store(static_cast<int>(it - fItems.begin()), std::memory_order_relaxed);
  return *it;
}

// "0065" is looked up as 65. A text of zeros only has nothing left to convert and ends in the
// conversion error, not in nullptr.
tElementDefinition* tElementDirectory::GetElementNoStr(const std::string& noStr) const {
  std::size_t i = noStr.find_first_not_of('0');
  return GetElementNo(StrToInt(i == std::string::npos ? std::string() : noStr.substr(i)));
}

void tElementDirectory::Load(tTaggedReader& r) {
  if (r.ReadInteger() != 1) throw std::runtime_error("Ver 1 erwartet");
  std::int32_t n = r.ReadInteger();
  CheckCount(n, kMaxDefinitions);
  fLastIdx = -1;
  ReadRecords(r, *this, n);
}

void tElementDirectory::Save(tTaggedWriter& w, bool all) {
  Sort();
  // Sorting can move definitions, so the remembered position is dropped.
  fLastIdx = -1;
  auto items = ToWrite(fItems, all);
  w.WriteInteger(1);
  w.WriteInteger(static_cast<std::int32_t>(items.size()));
  for (auto* d : items) w.WriteRaw(&d->rec, sizeof(rED));
}

// ---------------------------------------------------------------- code lists

void tCodeListDirectory::CodeListToElements(const tElementDirectory& ed, bool isBase) {
  // Codes of one element stand together (the directory is sorted): one look-up per run.
  for (std::size_t i = 0; i < fItems.size();) {
    int no = fItems[i]->ElementNo();
    std::size_t end = i + 1;
    while (end < fItems.size() && fItems[end]->ElementNo() == no) ++end;
    tElementDefinition* e = ed.GetElementNo(no);
    // Runs handled before the missing element stay linked when this throws.
    if (!e) throw std::runtime_error("CodeList-Lookup to Elements; Element No " + std::to_string(no) + " not found ");
    // An element taken over from the base is shared between releases. A release's own code for
    // such an element gets its link below but is not added to the shared list, where other
    // releases would see it.
    bool attach = isBase || !e->Based;
    if (attach) e->CodeLists.reserve(e->CodeLists.size() + (end - i));
    for (; i < end; ++i) {
      // A code taken over from the base release is the base release's: its link was made when
      // the base was read. Writing it again from each release read on demand, on whichever
      // thread reads it, would race and leave it pointing at that release's element.
      if (isBase || !fItems[i]->Based) fItems[i]->Element = e;
      if (attach) e->CodeLists.push_back(fItems[i]);
    }
  }
}

void tCodeListDirectory::Load(tTaggedReader& r) {
  if (r.ReadInteger() != 1) throw std::runtime_error("Version 1 erwartet!");
  std::int32_t n = r.ReadInteger();
  CheckCount(n, kMaxDefinitions);
  if (n == 0) return;  // no raw block follows an empty code list directory
  ReadRecords(r, *this, n);
}

void tCodeListDirectory::Save(tTaggedWriter& w, bool all) {
  // The number is taken from the linked element before Sort because it is the first sort key.
  // Codes must therefore be linked before saving: one without an element is written with -1 and
  // sorts to the front.
  for (auto* c : fItems) c->rec.fElementNo = c->Element ? c->Element->No() : -1;
  Sort();
  auto items = ToWrite(fItems, all);
  w.WriteInteger(1);
  w.WriteInteger(static_cast<std::int32_t>(items.size()));
  for (auto* d : items) w.WriteRaw(&d->rec, sizeof(rCD));
}

// ---------------------------------------------------------------- composites

tCompositeDefinition* tCompositeDirectory::GetComposite(int code) const {
  return FindKey(code, [](const tCompositeDefinition& d) { return d.fCode; });
}

void tCompositeDirectory::Load(tTaggedReader& r, const tElementDirectory& ed) {
  if (r.ReadInteger() != 1) throw std::runtime_error("Version 1 expected");
  std::int32_t n = r.ReadInteger();
  CheckCount(n, kMaxDefinitions);
  // The count may pass the limit and still be wrong, so at most 65536 places are reserved up
  // front. Larger directories grow as records really arrive: for n = 100000 NewOwned adds a second
  // block of 131072.
  Reserve(std::min<std::size_t>(static_cast<std::size_t>(n), 65536));
  ReserveOwned(std::min<std::size_t>(static_cast<std::size_t>(n), 65536));
  for (std::int32_t i = 0; i < n; ++i) {
    tCompositeDefinition& d = NewOwned();
    d.fCode = r.ReadInteger();
    d.fNameIdx = r.ReadInteger();
    d.fDescriptionIdx = r.ReadInteger();
    d.Ref = tRef::Unpack(r.ReadInteger());
    Append(&d);  // in the list before its components: freed with the directory on failure
    std::int32_t k = r.ReadInteger();
    CheckCount(k, kMaxEntries);
    d.Components.reserve(static_cast<std::size_t>(k));
    for (std::int32_t j = 0; j < k; ++j) {
      std::int32_t no = r.ReadInteger();
      bool mandatory = r.ReadBoolean();
      tElementDefinition* e = ed.GetElementNo(no);
      // Unlike a segment entry, a component must have its element: an unknown number ends the
      // load.
      if (!e) {
        throw std::runtime_error("Composite " + d.Code() + ", lookup for element: " + std::to_string(no) + " failed!");
      }
      d.Components.push_back({e, mandatory});
    }
  }
}

void tCompositeDirectory::Save(tTaggedWriter& w, bool all) {
  Sort();
  auto items = ToWrite(fItems, all);
  w.WriteInteger(1);
  w.WriteInteger(static_cast<std::int32_t>(items.size()));
  // The sequence of fields written here must stay the same as the one Load reads.
  for (auto* d : items) {
    w.WriteInteger(d->fCode);
    w.WriteInteger(d->fNameIdx);
    w.WriteInteger(d->fDescriptionIdx);
    w.WriteInteger(d->Ref.Pack());
    w.WriteInteger(static_cast<std::int32_t>(d->Components.size()));
    for (const auto& c : d->Components) {
      w.WriteInteger(c.Element ? c.Element->No() : -1);
      w.WriteBoolean(c.Mandatory);
    }
  }
}

// ---------------------------------------------------------------- segments

tSegmentDefinition* tSegmentDirectory::GetSegment(int tag) const {
  return FindKey(tag, [](const tSegmentDefinition& d) { return d.fTag; });
}

tSegmentDefinition* tSegmentDirectory::GetSegmentByTag(std::string_view tag) const {
  return GetSegment(tSegmentDefinition::StrToTag(tag));
}

void tSegmentDirectory::Load(tTaggedReader& r, const tElementDirectory& ed, const tCompositeDirectory& cd) {
  if (r.ReadInteger() != 1) throw std::runtime_error("Version 1 erwartet");
  std::int32_t n = r.ReadInteger();
  CheckCount(n, kMaxDefinitions);
  Reserve(std::min<std::size_t>(static_cast<std::size_t>(n), 65536));
  ReserveOwned(std::min<std::size_t>(static_cast<std::size_t>(n), 65536));
  for (std::int32_t i = 0; i < n; ++i) {
    tSegmentDefinition& d = NewOwned();
    d.fTag = r.ReadInteger();
    d.fNameIdx = r.ReadInteger();
    d.fFunctionIdx = r.ReadInteger();
    d.Ref = tRef::Unpack(r.ReadInteger());
    Append(&d);
    std::int32_t k = r.ReadInteger();
    CheckCount(k, kMaxEntries);
    d.Entries.reserve(static_cast<std::size_t>(k));
    for (std::int32_t j = 0; j < k; ++j) {
      tSegmentEntry e;
      // The flag comes before the numbers here, whereas a composite's component stores it after
      // the number.
      e.Mandatory = r.ReadBoolean();
      std::int32_t no = r.ReadInteger();
      std::int32_t code = r.ReadInteger();
      if (no != -1) e.Element = ed.GetElementNo(no);  // unknown numbers give no element
      // An unknown composite code ends the load, while an unknown element number above only leaves
      // the pointer empty.
      if (code != -1) {
        e.Composite = cd.GetComposite(code);
        if (!e.Composite) {
          throw std::runtime_error("Segment findet das Composite " + tCompositeDefinition::CompCodeToStr(code) +
                                   " nicht!");
        }
      }
      d.Entries.push_back(e);
    }
  }
}

void tSegmentDirectory::Save(tTaggedWriter& w, bool all) {
  Sort();
  auto items = ToWrite(fItems, all);
  w.WriteInteger(1);
  w.WriteInteger(static_cast<std::int32_t>(items.size()));
  for (auto* d : items) {
    w.WriteInteger(d->fTag);
    w.WriteInteger(d->fNameIdx);
    w.WriteInteger(d->fFunctionIdx);
    w.WriteInteger(d->Ref.Pack());
    w.WriteInteger(static_cast<std::int32_t>(d->Entries.size()));
    for (const auto& e : d->Entries) {
      w.WriteBoolean(e.Mandatory);
      // -1 stands for no reference; Load tests for it before looking anything up.
      w.WriteInteger(e.Element ? e.Element->No() : -1);
      w.WriteInteger(e.Composite ? e.Composite->fCode : -1);
    }
  }
}

// ---------------------------------------------------------------- messages

tMessageDefinition* tMessageDirectory::LookupMessageName(const std::string& name) const {
  // A plain scan that does not need the list to be sorted.
  for (auto* m : fItems) {
    if (m->Name() == name) return m;
  }
  return nullptr;
}

void tMessageDirectory::Load(tTaggedReader& r, const tSegmentDirectory& sd) {
  if (r.ReadInteger() != 1) throw std::runtime_error("Version 1 erwartet");
  std::int32_t n = r.ReadInteger();
  CheckCount(n, kMaxDefinitions);
  Reserve(std::min<std::size_t>(static_cast<std::size_t>(n), 65536));
  ReserveOwned(std::min<std::size_t>(static_cast<std::size_t>(n), 65536));
  // The tags of the segment directory side by side: about a million entries look them up.
  std::vector<std::int32_t> tags;
  // Position i in tags belongs to position i in sd, so a hit converts directly into the segment.
  // This needs sd sorted by tag and unchanged while the messages are read.
  tags.reserve(static_cast<std::size_t>(sd.Count()));
  for (const auto* s : sd) tags.push_back(s->fTag);
  auto segment = [&](std::int32_t tag) -> tSegmentDefinition* {
    auto it = std::lower_bound(tags.begin(), tags.end(), tag);
    return it != tags.end() && *it == tag ? sd[static_cast<int>(it - tags.begin())] : nullptr;
  };
  for (std::int32_t i = 0; i < n; ++i) {
    tMessageDefinition& d = NewOwned();
    d.fNameIdx = r.ReadInteger();
    d.fDescriptionIdx = r.ReadInteger();
    d.fVersionIdx = r.ReadInteger();
    d.fReleaseIdx = r.ReadInteger();
    d.Ref = tRef::Unpack(r.ReadInteger());
    Append(&d);
    std::int32_t k = r.ReadInteger();
    CheckCount(k, static_cast<std::int32_t>(tMessageDefinition::kMaxEntries));
    d.Entries.resize(static_cast<std::size_t>(k));  // sized once: entries refer to each other
    for (std::int32_t j = 0; j < k; ++j) {
      tMessageEntry& e = d.Entries[static_cast<std::size_t>(j)];
      std::int32_t tag = r.ReadInteger();
      e.fDescriptionIdx = r.ReadInteger();
      // Clamped before narrowing to 16 bits: 40000 becomes 32767 instead of wrapping to -25536,
      // and anything below -1 becomes -1.
      e.SegmentGroup = static_cast<std::int16_t>(std::clamp(r.ReadInteger(), -1, 32767));
      e.Mandatory = r.ReadBoolean();
      e.Max = r.ReadInteger();
      std::int32_t section = r.ReadInteger();
      // Casts only the values 0 to 3; any other number in the data becomes undef rather than an
      // enumerator that does not exist.
      e.Section = section >= 0 && section <= 3 ? static_cast<tMessageSection>(section) : tMessageSection::undef;
      if (tag != -1) e.Segment = segment(tag);  // unknown tags give an entry without segment
      std::int32_t c = r.ReadInteger();
      // A group cannot have more children than the message has entries.
      CheckCount(c, k);
      for (std::int32_t x = 0; x < c; ++x) {
        std::int32_t pos = r.ReadInteger();
        // A group precedes its members.
        if (pos <= j || pos >= k) throw tReaderError("Child position out of range: " + std::to_string(pos));
        // Sets the parent on an entry whose own fields are read later in the loop; that works
        // because Entries has its full size already and reading an entry does not touch fParent.
        // If two groups name the same position, the later one stays. The position is kept in 16
        // bits, so the limit on entries has to fit that type.
        d.Entries[static_cast<std::size_t>(pos)].fParent = static_cast<std::int16_t>(j);
      }
    }
    // Runs after the loop because the last entry may still receive its parent from an earlier
    // group. Nesting that does not work out refuses the whole load.
    if (!d.UpdateLinks()) throw tReaderError("Segment groups of message " + d.Name() + " do not nest");
  }
}

// Takes no filter, so the count is that of the full list.
void tMessageDirectory::Save(tTaggedWriter& w) {
  Sort();
  w.WriteInteger(1);
  w.WriteInteger(Count());
  for (auto* d : fItems) {
    w.WriteInteger(d->fNameIdx);
    w.WriteInteger(d->fDescriptionIdx);
    w.WriteInteger(d->fVersionIdx);
    w.WriteInteger(d->fReleaseIdx);
    w.WriteInteger(d->Ref.Pack());
    w.WriteInteger(static_cast<std::int32_t>(d->Entries.size()));
    // The links are brought up to date before the loop below writes them out as child positions.
    d->UpdateLinks();
    for (const auto& e : d->Entries) {
      w.WriteInteger(e.Segment ? e.Segment->fTag : -1);
      w.WriteInteger(e.fDescriptionIdx);
      w.WriteInteger(e.SegmentGroup);
      w.WriteBoolean(e.Mandatory);
      w.WriteInteger(e.Max);
      w.WriteInteger(static_cast<std::int32_t>(e.Section));
      auto childs = e.Childs();
      w.WriteInteger(static_cast<std::int32_t>(childs.size()));
      // Children are stored as positions within the message. A group at position 4 with children 5
      // and 7 writes 2, 5, 7, and Load then sets fParent to 4 on entries 5 and 7. Load accepts
      // only positions after the group's own.
      for (const auto* c : childs) w.WriteInteger(c->Index);
    }
  }
}

}  // namespace velmora::edifact
