#include "release_builder.h"

#include <stdexcept>

namespace velmora::dircompile {

using namespace velmora::edifact;

namespace {

tRef ToRef(const sSourceRef& r) { return tRef{r.FileIdx, r.StartRow, r.EndRow}; }

std::string FileName(const sRelease& src, const sSourceRef& ref) {
  if (ref.FileIdx >= 0 && ref.FileIdx < static_cast<int>(src.Files.size())) {
    return src.Files[static_cast<std::size_t>(ref.FileIdx)].Name;
  }
  return src.Name;
}

[[noreturn]] void Fail(const sRelease& src, const sSourceRef& ref, const std::string& what) {
  throw tSourceError(FileName(src, ref), ref.StartRow + 1, what);
}

}  // namespace

std::unique_ptr<tRelease> BuildRelease(const sRelease& src, tRelease* base, std::vector<std::string>& warnings) {
  auto rel = std::make_unique<tRelease>();
  rel->Name = src.Name;
  rel->Year = src.Year;
  rel->Revision = src.Revision;
  rel->Suffix = src.Suffix;
  rel->IsVDA = src.IsVDA;
  rel->IstBase = src.IsBase;
  rel->Base = base;
  for (const auto& f : src.Files) rel->Files.push_back(f.Name);
  const bool takeOver = base && !src.IsVDA;

  auto& ed = rel->ElementDirectory;
  for (const auto& s : src.Elements) {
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
  ed.Sort();
  if (takeOver) ed.TakeOver(base->ElementDirectory);

  auto& cd = rel->CodeListDirectory;
  for (const auto& s : src.Codes) {
    if (!ed.GetElementNo(s.ElementNo)) {
      // Loading could not link it: leave it out.
      warnings.push_back(FileName(src, s.Ref) + ":" + std::to_string(s.Ref.StartRow + 1) + ": code " + s.Value +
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
  cd.Sort();
  if (takeOver) cd.TakeOver(base->CodeListDirectory);
  cd.CodeListToElements(ed, false);

  auto& comps = rel->CompositeDirectory;
  for (const auto& s : src.Composites) {
    tCompositeDefinition& d = comps.NewOwned();
    try {
      d.fCode = tCompositeDefinition::StrToCompCode(s.Code);
    } catch (const std::exception&) {
      Fail(src, s.Ref, "not a composite code: " + s.Code);
    }
    if (!s.Name.empty()) d.SetName(s.Name);
    if (!s.Description.empty()) d.SetDescription(s.Description);
    d.Ref = ToRef(s.Ref);
    for (const auto& c : s.Components) {
      tElementDefinition* e = ed.GetElementNo(c.ElementNo);
      if (!e) Fail(src, s.Ref, "composite " + s.Code + " names unknown element " + std::to_string(c.ElementNo));
      d.Components.push_back({e, c.Mandatory});
    }
    comps.Append(&d);
  }
  comps.Sort();
  if (takeOver) comps.TakeOver(base->CompositeDirectory);

  auto& segs = rel->SegmentDirectory;
  for (const auto& s : src.Segments) {
    tSegmentDefinition& d = segs.NewOwned();
    d.fTag = tSegmentDefinition::StrToTag(s.Tag);
    if (d.fTag < 0) Fail(src, s.Ref, "not a segment tag: " + s.Tag);
    if (!s.Name.empty()) d.SetName(s.Name);
    if (!s.Function.empty()) d.SetFunc(s.Function);
    d.Ref = ToRef(s.Ref);
    for (const auto& e : s.Entries) {
      tSegmentEntry entry;
      entry.Mandatory = e.Mandatory;
      if (!e.CompositeCode.empty()) {
        int code = -1;
        try {
          code = tCompositeDefinition::StrToCompCode(e.CompositeCode);
        } catch (const std::exception&) {
        }
        entry.Composite = code < 0 ? nullptr : comps.GetComposite(code);
        if (!entry.Composite) Fail(src, s.Ref, "segment " + s.Tag + " names unknown composite " + e.CompositeCode);
      } else {
        entry.Element = ed.GetElementNo(e.ElementNo);
        if (!entry.Element) {
          warnings.push_back(src.Name + ": segment " + s.Tag + " names unknown element " +
                             std::to_string(e.ElementNo));
        }
      }
      d.Entries.push_back(entry);
    }
    segs.Append(&d);
  }
  segs.Sort();
  if (takeOver) segs.TakeOver(base->SegmentDirectory);
  for (auto* s : segs) s->Release = rel.get();

  auto& msgs = rel->MessageDirectory;
  for (const auto& s : src.Messages) {
    tMessageDefinition& d = msgs.NewOwned();
    d.SetName(s.Name);
    if (!s.Description.empty()) d.SetDescription(s.Description);
    d.SetVersion(s.Version);
    d.SetRel(s.Rel);
    d.Ref = ToRef(s.Ref);
    d.Release = rel.get();
    d.Entries.resize(s.Entries.size());
    for (std::size_t i = 0; i < s.Entries.size(); ++i) {
      const sMessageEntry& se = s.Entries[i];
      tMessageEntry& e = d.Entries[i];
      if (se.Tag.empty()) {
        e.SegmentGroup = se.Group;
      } else {
        e.Segment = segs.GetSegmentByTag(se.Tag);
        if (!e.Segment) warnings.push_back(src.Name + ": message " + s.Name + " names unknown segment " + se.Tag);
      }
      if (!se.Description.empty()) e.SetDescription(se.Description);
      e.Mandatory = se.Mandatory;
      e.Max = se.Max;
      e.Section = static_cast<tMessageSection>(se.Section);
      e.fParent = static_cast<std::int16_t>(se.Parent);
      if (se.Parent >= 0 && (se.Parent >= static_cast<int>(i) || !s.Entries[static_cast<std::size_t>(se.Parent)].Tag.empty())) {
        Fail(src, s.Ref, "message " + s.Name + ": entry " + std::to_string(i) + " has no enclosing group");
      }
    }
    if (s.Entries.size() > tMessageDefinition::kMaxEntries || !d.UpdateLinks()) {
      Fail(src, s.Ref, "message " + s.Name + ": segment groups do not nest");
    }
    msgs.Append(&d);
  }
  msgs.Sort();
  if (takeOver) msgs.TakeOver(base->MessageDirectory);

  if (!base) rel->MarkBased();
  return rel;
}

}  // namespace velmora::dircompile
