// Composite groups: the values of one composite, from every segment that holds it, spread
// over columns named by the value of its qualifying component.

#include "edifact/composite_definition.h"
#include "edifact/element_definition.h"
#include "edifact/release.h"
#include "edifact/segment_definition.h"
#include "folder/message_tables.h"

namespace velmora::folder {

// Rebuilds one working group per configured group, with composites looked up in the directory of
// the first message's release. AttachCompositeGroups compares composites by address, so only
// segments built on that same directory will match. Without a message or a release the list stays
// empty and the later steps find nothing to do.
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
  // A composite is offered from three uses on: a count of 2 is dropped, a count of 3 stays.
  std::erase_if(fAvailableCompositeGroups, [](const auto& code) { return code.second < 3; });
}

// The references get plain pointers into fRefCompositeGroups, so they hold only until
// CreateRefCompositeGroups runs again.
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

// Reaches the groups through the rows' references, so it has to run after AttachCompositeGroups,
// and before CreateCompositeGroupFields, which turns the values gathered here into columns.
void tTabrix_Messages_CompositeGroup::CollectDistinctValues() {
  if (fRefCompositeGroups.empty()) return;
  for (tTabrix_Message* rec : fList) {
    const tMessageDigest& m = *rec->msg();
    for (std::size_t i = 0; i < m.MessageRows; ++i) {
      const tRefMain* ref = rec->fRowRefs[i];
      const tDigestRow& row = m.Rows[i];
      if (!ref || ref->fRefCompositeGroups.empty() || !m.SegmentOf(row)) continue;
      for (tRefCompositeGroup* g : ref->fRefCompositeGroups) {
        const edifact::tCompositeElement* qualifier = g->fPar_CompositeGroup->fSelector_CE;
        const edifact::tSegmentDefinition* sd = m.SegmentOf(row);
        const tSlotLayout::tSlots& slots = fSlots.Of(sd);
        for (const tDigestValue& v : m.ValuesOf(row)) {
          const edifact::tCompositeElement* ce = tSlotLayout::ComponentOf(sd, slots, v.Slot);
          if (ce && ce == qualifier) g->fDistinctValues.emplace(v.Text);
        }
      }
    }
  }
}

// Makes a column for each pair of qualifier value and remaining component. With C507, the values
// 137 and 2, and the components 2005 (qualifier), 2380 and 2379, that gives four columns, among
// them "g_C507[137]_2380".
void tTabrix_Messages_CompositeGroup::CreateCompositeGroupFields() {
  for (const auto& g : fRefCompositeGroups) {
    const tpar_CompositeGroup& par = *g->fPar_CompositeGroup;
    g->fMsgFields.clear();
    // Groups meant for detail tables only get no master columns; their empty fMsgFields makes
    // FillCompositeGroupValues pass over them.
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
        // fMasterFields takes over the field, and the map keeps the pointer it returns under
        // component and value, the key by which the filling finds the column.
        g->fMsgFields.emplace(std::make_pair(&ce, v), fMasterFields.Add(std::move(f)));
      }
    }
  }
}

void tTabrix_Messages_CompositeGroup::FillCompositeGroupValues(tTabrix_Message& rec, const tDigestRow& row,
                                                               tRefMain* ref) {
  const tMessageDigest& m = *rec.msg();
  for (tRefCompositeGroup* g : ref->fRefCompositeGroups) {
    if (g->fMsgFields.empty()) continue;
    const tpar_CompositeGroup& par = *g->fPar_CompositeGroup;
    ForQualifiedValues(fSlots, m.SegmentOf(row), m.ValuesOf(row), par.fCD, par.fSelector_CE,
                       [&](const edifact::tCompositeElement* ce, const std::string& qualifier, const tDigestValue& v) {
                         // The qualifier's own component and values not seen by
                         // CollectDistinctValues have no column, so they are passed over here.
                         auto it = g->fMsgFields.find({ce, qualifier});
                         if (it == g->fMsgFields.end()) return;
                         ++it->second->fNoOfValues;
                         // The value goes to the column numbered by fOrder, so the field order
                         // must be settled before rows are filled.
                         rec.PutValue(static_cast<std::size_t>(it->second->fOrder), v);
                       });
  }
}

}  // namespace velmora::folder
