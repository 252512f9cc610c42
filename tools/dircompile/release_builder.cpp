/*
 * Builds one tRelease from the parsed sRelease, one directory after another: elements, code lists,
 * composites, segments, messages. Each stage fills its own definitions, then sorts them and may
 * take over the base's, so the next stage can look up numbers, codes and tags in a finished
 * directory and store pointers to what it finds. A reference that cannot be resolved either throws
 * tSourceError through Fail or leaves a line in the caller's warnings. A builder serves for one
 * release, because Build moves the result out.
 */
#include "release_builder.h"

#include <stdexcept>

namespace velmora::dircompile {

using namespace velmora::edifact;

namespace {

// Rows stay 0-based here; one is added only where a line number is put into an error or a warning.
tRef ToRef(const sSourceRef& r) {
  return tRef{r.FileIdx, r.StartRow, r.EndRow};
}

// A reference without a usable file index, such as the -1 of an unset one, falls back to the
// release name, so the error still names something.
std::string FileName(const sRelease& src, const sSourceRef& ref) {
  if (ref.FileIdx >= 0 && ref.FileIdx < static_cast<int>(src.Files.size())) {
    return src.Files[static_cast<std::size_t>(ref.FileIdx)].Name;
  }
  return src.Name;
}

[[noreturn]] void Fail(const sRelease& src, const sSourceRef& ref, const std::string& what) {
  throw tSourceError(FileName(src, ref), ref.StartRow + 1, what);
}

// Builds one release directory by directory. Each directory is complete (sorted, the
// base's definitions taken over) before the next is built, because the next resolves
// its references in it.
class tReleaseBuilder {
 public:
  // TakesOver is settled once for all directories: false without a base and false for a VDA
  // release even when a base is passed.
  tReleaseBuilder(const sRelease& src, tRelease* base, std::vector<std::string>& warnings)
      : Src(src), Base(base), TakesOver(base && !src.IsVDA), Warnings(warnings) {}

  std::unique_ptr<tRelease> Build() {
    StartRelease();
    BuildElements();
    BuildCodeLists();
    BuildComposites();
    BuildSegments();
    BuildMessages();
    if (!Base) Rel->MarkBased();
    // Rel is a member, so the move must be written out. It leaves Rel null, which is why Build can
    // run only once.
    return std::move(Rel);
  }

 private:
  void StartRelease() {
    Rel->Name = Src.Name;
    Rel->Year = Src.Year;
    Rel->Revision = Src.Revision;
    Rel->Suffix = Src.Suffix;
    Rel->IsVDA = Src.IsVDA;
    Rel->IstBase = Src.IsBase;
    Rel->ServiceSyntax = Src.ServiceSyntax;
    // Recorded for a VDA release as well, although no definitions are taken over for it.
    Rel->Base = Base;
    // The names keep the order of Src.Files, so that the file indexes copied by ToRef match them.
    for (const auto& f : Src.Files) Rel->Files.push_back(f.Name);
  }

  // Sorts one directory of the new release and takes over the base's definitions it lacks.
  template <class tDirectory>
  void Complete(tDirectory tRelease::*directory) {
    // The pointer to member picks the same directory in the new release and in the base, so one
    // template serves all five.
    tDirectory& own = Rel.get()->*directory;
    own.Sort();
    if (TakesOver) own.TakeOver(Base->*directory);
  }

  void BuildElements() {
    auto& ed = Rel->ElementDirectory;
    for (const auto& s : Src.Elements) {
      tElementDefinition& d = ed.NewOwned();
      d.rec.fNo = s.No;
      if (!s.Name.empty()) d.SetName(s.Name);
      if (!s.Description.empty()) d.SetDescription(s.Description);
      if (!s.Note.empty()) d.SetNote(s.Note);
      d.rec.fType = static_cast<std::uint8_t>(s.Type);
      d.rec.fMandatory = s.Mandatory ? 1 : 0;
      d.rec.fMin = s.Min;
      d.rec.fMax = s.Max;
      d.rec.Ref = ToRef(s.Ref);
      ed.Append(&d);
    }
    Complete(&tRelease::ElementDirectory);
  }

  // Must follow BuildElements, since both the check of each code and the final linking use the
  // element directory.
  void BuildCodeLists() {
    auto& cd = Rel->CodeListDirectory;
    for (const auto& s : Src.Codes) {
      // The lookup runs in the completed directory, so a code may belong to an element that came
      // from the base.
      if (!Rel->ElementDirectory.GetElementNo(s.ElementNo)) {
        // Loading could not link it: leave it out.
        Warnings.push_back(FileName(Src, s.Ref) + ":" + std::to_string(s.Ref.StartRow + 1) + ": code " + s.Value +
                           " of unknown element " + std::to_string(s.ElementNo) + " left out");
        continue;
      }
      tCodeListDefinition& d = cd.NewOwned();
      d.rec.fElementNo = s.ElementNo;
      d.SetValue(s.Value);
      if (!s.Name.empty()) d.SetName(s.Name);
      if (!s.Description.empty()) d.SetDescription(s.Description);
      d.rec.Ref = ToRef(s.Ref);
      cd.Append(&d);
    }
    Complete(&tRelease::CodeListDirectory);
    // Linked only after Complete, so that the code list directory is sorted and filled up first.
    cd.CodeListToElements(Rel->ElementDirectory, false);
  }

  void BuildComposites() {
    auto& comps = Rel->CompositeDirectory;
    for (const auto& s : Src.Composites) {
      tCompositeDefinition& d = comps.NewOwned();
      // A conversion error carries no position, so it is replaced by one that gives the file and
      // line of the composite.
      try {
        d.fCode = tCompositeDefinition::StrToCompCode(s.Code);
      } catch (const std::exception&) {
        Fail(Src, s.Ref, "not a composite code: " + s.Code);
      }
      if (!s.Name.empty()) d.SetName(s.Name);
      if (!s.Description.empty()) d.SetDescription(s.Description);
      d.Ref = ToRef(s.Ref);
      for (const auto& c : s.Components) {
        // The component stores a pointer to the definition found, whether the release's own or one
        // taken over. There is no tolerant path as for segments: an unknown number ends the build.
        tElementDefinition* e = Rel->ElementDirectory.GetElementNo(c.ElementNo);
        if (!e) Fail(Src, s.Ref, "composite " + s.Code + " names unknown element " + std::to_string(c.ElementNo));
        d.Components.push_back({e, c.Mandatory});
      }
      comps.Append(&d);
    }
    Complete(&tRelease::CompositeDirectory);
  }

  void BuildSegments() {
    auto& segs = Rel->SegmentDirectory;
    for (const auto& s : Src.Segments) {
      tSegmentDefinition& d = segs.NewOwned();
      d.fTag = tSegmentDefinition::StrToTag(s.Tag);
      // A negative tag marks text that cannot be converted; here the failure is a return value,
      // not an exception as for composite codes.
      if (d.fTag < 0) Fail(Src, s.Ref, "not a segment tag: " + s.Tag);
      if (!s.Name.empty()) d.SetName(s.Name);
      if (!s.Function.empty()) d.SetFunc(s.Function);
      d.Ref = ToRef(s.Ref);
      for (const auto& e : s.Entries) d.Entries.push_back(SegmentEntry(s, e));
      segs.Append(&d);
    }
    Complete(&tRelease::SegmentDirectory);
    // Set in a separate pass after Complete, over the directory as it then stands.
    for (auto* s : segs) s->Release = Rel.get();
  }

  // A composite must resolve; an unknown element is left empty, as loading leaves it.
  tSegmentEntry SegmentEntry(const sSegment& s, const sSegmentEntry& e) {
    tSegmentEntry entry;
    entry.Mandatory = e.Mandatory;
    if (!e.CompositeCode.empty()) {
      // Stays -1 when the conversion throws, so a malformed code and an unknown one end in the
      // same error below.
      int code = -1;
      try {
        code = tCompositeDefinition::StrToCompCode(e.CompositeCode);
      } catch (const std::exception&) {
      }
      entry.Composite = code < 0 ? nullptr : Rel->CompositeDirectory.GetComposite(code);
      if (!entry.Composite) Fail(Src, s.Ref, "segment " + s.Tag + " names unknown composite " + e.CompositeCode);
    } else {
      entry.Element = Rel->ElementDirectory.GetElementNo(e.ElementNo);
      if (!entry.Element) {
        // Only a warning: the entry is still returned with no element, so the entries after it
        // keep their positions in the segment.
        Warnings.push_back(Src.Name + ": segment " + s.Tag + " names unknown element " + std::to_string(e.ElementNo));
      }
    }
    return entry;
  }

  void BuildMessages() {
    auto& msgs = Rel->MessageDirectory;
    for (const auto& s : Src.Messages) {
      tMessageDefinition& d = msgs.NewOwned();
      d.SetName(s.Name);
      if (!s.Description.empty()) d.SetDescription(s.Description);
      d.SetVersion(s.Version);
      d.SetRel(s.Rel);
      d.Ref = ToRef(s.Ref);
      d.Release = Rel.get();
      // Sized up front so that entry i of the source becomes entry i here; parent indexes count on
      // that.
      d.Entries.resize(s.Entries.size());
      for (std::size_t i = 0; i < s.Entries.size(); ++i) FillMessageEntry(s, i, d.Entries[i]);
      // The size is tested first, so UpdateLinks does not run on a message with too many entries.
      // Both cases give the same error text.
      if (s.Entries.size() > tMessageDefinition::kMaxEntries || !d.UpdateLinks()) {
        Fail(Src, s.Ref, "message " + s.Name + ": segment groups do not nest");
      }
      msgs.Append(&d);
    }
    Complete(&tRelease::MessageDirectory);
  }

  // Entry i of message s; its parent must be a group line before it.
  void FillMessageEntry(const sMessage& s, std::size_t i, tMessageEntry& e) {
    const sMessageEntry& se = s.Entries[i];
    // An empty tag marks a group line, which carries a group number instead of a segment.
    if (se.Tag.empty()) {
      e.SegmentGroup = se.Group;
    } else {
      e.Segment = Rel->SegmentDirectory.GetSegmentByTag(se.Tag);
      if (!e.Segment) Warnings.push_back(Src.Name + ": message " + s.Name + " names unknown segment " + se.Tag);
    }
    if (!se.Description.empty()) e.SetDescription(se.Description);
    e.Mandatory = se.Mandatory;
    e.Max = se.Max;
    e.Section = static_cast<tMessageSection>(se.Section);
    e.fParent = static_cast<std::int16_t>(se.Parent);
    // A negative parent means the top level and passes. Otherwise entry 4 may name parent 2 if
    // entry 2 is a group line, but not parent 4 or 5, nor an entry with a segment tag. The first
    // test also keeps the index of the second within the list.
    if (se.Parent >= 0 &&
        (se.Parent >= static_cast<int>(i) || !s.Entries[static_cast<std::size_t>(se.Parent)].Tag.empty())) {
      Fail(Src, s.Ref, "message " + s.Name + ": entry " + std::to_string(i) + " has no enclosing group");
    }
  }

  const sRelease& Src;
  tRelease* Base;  // borrowed; nullptr while building the base release itself
  const bool TakesOver;
  // The caller's list; it is only appended to, so warnings of several releases can gather in it.
  std::vector<std::string>& Warnings;
  std::unique_ptr<tRelease> Rel = std::make_unique<tRelease>();  // owned until Build hands it on
};

}  // namespace

std::unique_ptr<tRelease> BuildRelease(const sRelease& src, tRelease* base, std::vector<std::string>& warnings) {
  return tReleaseBuilder(src, base, warnings).Build();
}

}  // namespace velmora::dircompile
