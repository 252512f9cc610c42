// Composite groups: the values of one composite, from every segment that holds it, spread
// over columns named by the value of its qualifying component.

#include "edifact/composite_definition.h"
#include "edifact/element_definition.h"
#include "edifact/release.h"
#include "edifact/segment_definition.h"
#include "folder/message_tables.h"
#include "message/cloned_segment.h"
#include "message/message.h"

namespace velmora::folder {

void tTabrix_Messages_CompositeGroup::CreateRefCompositeGroups() {
  fRefCompositeGroups.clear();
  const tTabrix_Message* first = First();
  if (!first || !first->msg() || !first->msg()->Release) return;
  fParameter.fCompositeGroups.LookupComposites(first->msg()->Release->CompositeDirectory);
  for (const auto& g : fParameter.fCompositeGroups) {
    auto r = std::make_unique<tRefCompositeGroup>();
    r->fPar_CompositeGroup = g.get();
    fRefCompositeGroups.push_back(std::move(r));
  }
}

void tTabrix_Messages_CompositeGroup::CollectAvailableCompositeGroups() {
  fAvailableCompositeGroups.clear();
  if (Count() == 0) return;
  for (const auto& ref : fRef_Mains) {
    if (!ref->fME || !ref->Segment()) continue;
    for (const edifact::tSegmentEntry& se : ref->Segment()->Entries)
      if (se.Composite) ++fAvailableCompositeGroups[se.Composite->Code()];
  }
  std::erase_if(fAvailableCompositeGroups, [](const auto& code) { return code.second < 3; });
}

void tTabrix_Messages_CompositeGroup::AttachCompositeGroups() {
  if (Count() == 0 || fRefCompositeGroups.empty()) return;
  for (const auto& ref : fRef_Mains) {
    if (!ref->fME || !ref->Segment()) continue;
    for (const edifact::tSegmentEntry& se : ref->Segment()->Entries) {
      if (!se.Composite) continue;
      for (const auto& g : fRefCompositeGroups)
        if (g->fPar_CompositeGroup->fCD == se.Composite) ref->fRefCompositeGroups.push_back(g.get());
    }
  }
}

void tTabrix_Messages_CompositeGroup::CollectDistinctValues() {
  if (fRefCompositeGroups.empty()) return;
  for (tTabrix_Message* rec : fList) {
    for (message::tTextRow* row : rec->msg()->Rows) {
      if (row->MessageIdx < 0 || static_cast<std::size_t>(row->MessageIdx) >= rec->fRowRefs.size()) continue;
      const tRefMain* ref = rec->fRowRefs[static_cast<std::size_t>(row->MessageIdx)];
      if (!ref || ref->fRefCompositeGroups.empty()) continue;
      const message::tClonedSegmentDefinition* values = ValuesOf(row);
      if (!values) continue;
      for (tRefCompositeGroup* g : ref->fRefCompositeGroups) {
        const edifact::tCompositeElement* qualifier = g->fPar_CompositeGroup->fSelector_CE;
        for (const message::tClonedSegmentEntry& e : values->Entries) {
          if (!e.ClonedComposite) continue;
          for (const auto& c : e.ClonedComposite->Elements)
            if (c->FromCompositeElement == qualifier && !c->Text.empty()) g->fDistinctValues.insert(c->Text);
        }
      }
    }
  }
}

void tTabrix_Messages_CompositeGroup::CreateCompositeGroupFields() {
  for (const auto& g : fRefCompositeGroups) {
    const tpar_CompositeGroup& par = *g->fPar_CompositeGroup;
    g->fMsgFields.clear();
    if (par.fTyp == cgtDetail || !par.fCD) continue;
    const std::string code = par.fCD->Code();
    for (const std::string& v : g->fDistinctValues) {
      for (const edifact::tCompositeElement& ce : par.fCD->Components) {
        if (&ce == par.fSelector_CE || !ce.Element) continue;
        auto f = std::make_unique<tMsgField>();
        f->fCE = &ce;
        f->fSelector = v;
        f->fFieldPath = "g_" + code + "[" + v + "]_" + ce.Element->NoStr();
        f->fNameAndInstancePath = f->fFieldPath;
        f->fSegPath = "g_" + code;
        g->fMsgFields.emplace(std::make_pair(&ce, v), fMasterFields.Add(std::move(f)));
      }
    }
  }
}

void tTabrix_Messages_CompositeGroup::FillCompositeGroupValues(tTabrix_Message& rec, tRefMain* ref,
                                                               const message::tClonedSegmentDefinition& values) {
  for (tRefCompositeGroup* g : ref->fRefCompositeGroups) {
    const tpar_CompositeGroup& par = *g->fPar_CompositeGroup;
    for (const message::tClonedSegmentEntry& e : values.Entries) {
      if (!e.ClonedComposite || e.ClonedComposite->Composite != par.fCD) continue;
      std::string qualifier;
      for (const auto& c : e.ClonedComposite->Elements)
        if (c->FromCompositeElement == par.fSelector_CE) qualifier = c->Text;  // the last one, if twice
      if (qualifier.empty()) continue;
      for (const auto& c : e.ClonedComposite->Elements) {
        if (c->FromCompositeElement == par.fSelector_CE || c->Text.empty()) continue;
        auto it = g->fMsgFields.find({c->FromCompositeElement, qualifier});
        if (it == g->fMsgFields.end()) continue;
        ++it->second->fNoOfValues;
        rec.PutValue(static_cast<std::size_t>(it->second->fOrder), c->Text);
      }
    }
  }
}

}  // namespace velmora::folder
