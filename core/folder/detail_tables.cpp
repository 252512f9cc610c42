// Detail tables: one record per repetition of a chosen segment group inside each message
// record, with the values of the repeating segment, its siblings, the segments of enclosing
// groups (pre) and of nested groups (post). A record begins with the group's first segment
// (or with each repetition of a chosen segment); a segment that repeats inside one repetition
// fills numbered columns of the same record ("…/PIA", "…/PIA#2"), never a record of its own.

#include <algorithm>
#include <set>

#include "edifact/element_definition.h"
#include "edifact/message_definition.h"
#include "edifact/segment_definition.h"
#include "folder/message_tables.h"

namespace velmora::folder {

using tabrix::TTabrixFieldInfo;
using tabrix::TTabrixFieldTypes;

namespace {

// The names of the entry's enclosing groups from the outermost down and its own, joined by "/".
std::string NamePath(const edifact::tMessageEntry* me) {
  // Parent links lead outwards, so the chain is gathered from the inside and then read backwards.
  // A null entry gives an empty string.
  std::vector<const edifact::tMessageEntry*> chain;
  for (const edifact::tMessageEntry* p = me; p; p = p->Parent()) chain.push_back(p);
  std::string s;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!s.empty()) s += "/";
    s += (*it)->Name();
  }
  return s;
}

// "name", else the first free of "name_2" … "name_99" (the last when none is).
std::string UniqueFieldName(const tabrix::TTabrixFieldInfoList& fields, const std::string& name) {
  if (!fields.ByName(name, true)) return name;
  for (int i = 2; i < 99; ++i) {
    std::string candidate = name + "_" + std::to_string(i);
    if (!fields.ByName(candidate, true)) return candidate;
  }
  return name + "_99";
}

}  // namespace

// Reads fME, fSelector and fInstance, so these must be set before the call. Instances 0 and 1 get
// no suffix, while instance 3 ends in "_3". The result starts every column name of the block and
// also names its section.
void tRefDetailField::BuildPath() {
  fPath = std::string("d_/") + SectionName(fME->Section);
  fPath += "/" + NamePath(fME);
  if (!fSelector.empty()) fPath += "[" + fSelector + "]";
  if (fInstance >= 2) fPath += "_" + std::to_string(fInstance);
}

tRefDetailStruct::tRefDetailStruct() : fFieldInfos(std::make_unique<tabrix::TTabrixFieldInfoList>()) {}
tRefDetailStruct::~tRefDetailStruct() = default;

// Returns a borrowed pointer into fItems, or null when no block takes the row. An exact selector
// match wins even if a block without selector stands earlier in the list, which is why that one is
// only remembered until the loop ends.
tRefDetailField* tRefDetailStruct::Exists(const edifact::tMessageEntry* aME, const std::string& aSelector,
                                          int aInstance) const {
  // The block of that selector; else one without selector, which takes the rows of every one.
  tRefDetailField* any = nullptr;
  for (const auto& b : fItems) {
    if (b->fME != aME) continue;
    // Instance 0 takes every repetition. Blocks made by AddPreFields carry 1, 2, 3 and so on, so a
    // row with Loop 2 passes over the block of instance 1.
    if (b->fInstance != 0 && b->fInstance != aInstance) continue;
    if (b->fSelector == aSelector) return b.get();
    if (b->fSelector.empty() && !any) any = b.get();
  }
  return any;
}

// Only builds the block. AppendBlock stores it and sets its index and its reference.
std::unique_ptr<tRefDetailField> tRefDetailStruct::createNew(const edifact::tMessageEntry* aMe,
                                                             const std::string& aSelector, int aInstance,
                                                             tRefDetailKind aKind) const {
  auto b = std::make_unique<tRefDetailField>();
  b->fME = aMe;
  b->fSelector = aSelector;
  b->fInstance = aInstance;
  b->fKind = aKind;
  b->BuildPath();
  return b;
}

// Keeps the order of first appearance and adds no group twice. That order decides the order of the
// group sections, in AddDetailGroupFields and again in FillDetailGroupValues.
void tRefDetailStruct::AddCompositeGroups(const std::vector<tRefCompositeGroup*>& groups) {
  for (tRefCompositeGroup* g : groups)
    if (std::find(fRefCompositeGroups.begin(), fRefCompositeGroups.end(), g) == fRefCompositeGroups.end())
      fRefCompositeGroups.push_back(g);
}

// An entry that does not repeat stands for its enclosing group, so the single segments of one
// group all give the group's path, while a repeating segment gives a path ending in its own name.
// Details_Generate looks up the parameters by this text, so a change here makes existing keys
// miss. An unknown section ("?") is left out.
std::string tTabrix_Messages_Details::DetailPath(const edifact::tMessageEntry* entry) {
  if (entry->Max < 2 && entry->Parent()) entry = entry->Parent();
  const std::string section = SectionName(entry->Section);
  return (section == "?" ? "" : section + "/") + NamePath(entry);
}

// Offers a path for each repeating place and builds a structure for those the parameters choose.
// The references hold raw pointers to the structures, so their lists are emptied together with
// fRefDetails.
void tTabrix_Messages_Details::Details_Generate() {
  fAvailableDetailPath.clear();
  fRefDetails.clear();
  for (const auto& r : fRef_Mains) r->fRefDetails.clear();
  std::set<std::string> offered;
  for (const auto& ref : fRef_Mains) {
    const edifact::tMessageEntry* me = ref->fME;
    if (!me) continue;
    // The entry must repeat itself or stand directly in a repeating group; a repeating group
    // further out does not count.
    if (!(me->Max > 1 || (me->Parent() && me->Parent()->Max > 1))) continue;
    const std::string path = DetailPath(me);
    // Several references can lead to one path, such as different selectors of a segment or two
    // single segments of a group. The first one met becomes the structure's fME, which later
    // decides what counts as pre, current and post.
    if (!offered.insert(path).second) continue;
    fAvailableDetailPath.push_back(path);
    if (const tPar_Detail* par = fParameter.fDetails.Lookup(path)) {
      CreateRefDetailStruct(ref.get(), par);
      fRefDetails.back()->fPath = path;
    }
  }
  // Sorting moves the owning pointers, not the structures, so the pointers already stored in the
  // references stay valid. It has to be done before CreateDetailLists, which takes fidx from the
  // final position.
  std::stable_sort(fRefDetails.begin(), fRefDetails.end(),
                   [](const auto& a, const auto& b) { return a->fParameter->fIdx < b->fParameter->fIdx; });
}

// Stores the block and links the references whose rows it takes back to the structure; FillDetails
// reaches a structure through these links alone.
void tTabrix_Messages_Details::AppendBlock(tRefDetailStruct& s, std::unique_ptr<tRefDetailField> block, tRefMain* ref) {
  block->fRefMain = ref;
  auto attach = [&s](tRefMain* r) {
    // One reference can bring several blocks to the same structure, for instance one per instance
    // in AddPreFields. A second link would make FillDetails handle each row twice and count it as
    // two occurrences.
    if (std::find(r->fRefDetails.begin(), r->fRefDetails.end(), &s) == r->fRefDetails.end())
      r->fRefDetails.push_back(&s);
  };
  if (ref) attach(ref);
  // A block without selector takes the rows of every selector: all their references lead here,
  // or the rows of the second line item (LIN+2, another selector than LIN+1) would be lost.
  if (block->fSelector.empty())
    for (const auto& r : fRef_Mains)
      if (r->fME == block->fME) attach(r.get());
  // The index is the block's position in fItems and also its place in fRowsInRecord, so fItems
  // must not be reordered afterwards.
  block->fIndex = static_cast<int>(s.fItems.size());
  s.fItems.push_back(std::move(block));
}

// The three steps append blocks in the order pre, current, post, and the columns follow that
// order. The caller sets fPath afterwards.
void tTabrix_Messages_Details::CreateRefDetailStruct(tRefMain* ref, const tPar_Detail* par) {
  auto s = std::make_unique<tRefDetailStruct>();
  s->fME = ref->fME;
  s->fParameter = par;
  tRefDetailStruct& st = *s;
  fRefDetails.push_back(std::move(s));
  AddPreFields(st);
  AddCurrentFields(st);
  AddPostFields(st, st.fME->Parent(), st.fME->Level);
}

// A null group stands for the message itself and gives the entries without a parent. These come
// from the definition of the first message in the list, so without messages the result is empty.
std::vector<const edifact::tMessageEntry*> tTabrix_Messages_Details::ChildrenOf(
    const edifact::tMessageEntry* group) const {
  std::vector<const edifact::tMessageEntry*> out;
  if (group) {
    for (const edifact::tMessageEntry* c : group->Childs()) out.push_back(c);
  } else if (const edifact::tMessageDefinition* def = Definition()) {
    for (const edifact::tMessageEntry& e : def->Entries)
      if (e.fParent < 0) out.push_back(&e);
  }
  return out;
}

const edifact::tMessageDefinition* tTabrix_Messages_Details::Definition() const {
  const tTabrix_Message* first = First();
  return first && first->msg() ? first->msg()->Definition : nullptr;
}

// Adds the segments of the enclosing levels, outermost first. The direct parent's own segments are
// left to AddCurrentFields, so the climb starts at the grandparent.
void tTabrix_Messages_Details::AddPreFields(tRefDetailStruct& s) {
  const tPar_DetailMode mode = s.fParameter->fModePre;
  const edifact::tMessageEntry* parent = s.fME->Parent();
  if (mode == md_None || !parent) return;
  // The levels from the grandparent out to the message (nullptr); outer levels come first.
  std::vector<const edifact::tMessageEntry*> chain;
  // The null that ends the climb is pushed too, since it stands for the message level. If the
  // parent is a top-level group, the chain holds just that null.
  for (const edifact::tMessageEntry* a = parent->Parent();; a = a->Parent()) {
    chain.push_back(a);
    if (!a) break;
  }
  for (auto level = chain.rbegin(); level != chain.rend(); ++level) {
    bool first = true;
    for (const edifact::tMessageEntry* c : ChildrenOf(*level)) {
      if (!c->Segment || c->Level >= s.fME->Level) continue;
      // In the modes other than md_All, each level gives one segment. The flag falls only after a
      // segment with a reference was found, so an entry without one does not use up the level's
      // turn.
      if (!(mode == md_All || first)) continue;
      tRefMain* ref = fRef_Mains.GetFirst(c);
      if (!ref) continue;
      // Each repetition gets a block of its own, because a pre block remembers a single row. With
      // fMaxRowsInstance 3 the paths end in nothing, "_2" and "_3".
      for (int k = 1; k <= ref->fMax.fMaxRowsInstance; ++k) AppendBlock(s, s.createNew(c, "", k, rdk_Pre), ref);
      first = false;
    }
  }
}

// Adds the segments that share the group and level of the repeating one. For an entry without a
// parent, these are the top-level segments of the message.
void tTabrix_Messages_Details::AddCurrentFields(tRefDetailStruct& s) {
  const bool vda = IsVDA();
  for (const edifact::tMessageEntry* c : ChildrenOf(s.fME->Parent())) {
    if (!c->Segment || c->Level != s.fME->Level) continue;
    tRefMain* ref = fRef_Mains.GetFirst(c);
    if (!ref) continue;
    // The position in the definition decides the kind: a sibling before the repeating segment is
    // kept for the records that follow, one after it fills the record already begun.
    const tRefDetailKind kind = c->Index < s.fME->Index ? rdk_Pre : c->Index > s.fME->Index ? rdk_Post : rdk_Current;
    std::vector<tRefMain*> bySelector;
    if (c->Max >= 2 && !vda)
      for (const auto& r : fRef_Mains)
        if (r->fME == c) bySelector.push_back(r.get());  // in selector order
    // Told apart by their qualifiers whenever the table has any, so that a column's name does
    // not depend on which other qualifiers the table's messages hold.
    if (bySelector.size() > 1 || (bySelector.size() == 1 && !bySelector.front()->fSelector.empty())) {
      for (tRefMain* r : bySelector) AppendBlock(s, s.createNew(c, r->fSelector, 0, kind), r);
    } else {
      AppendBlock(s, s.createNew(c, "", 0, kind), ref);
    }
  }
}

// Descends into the nested groups with the level unchanged, so depth is still measured from the
// repeating segment. The flag first belongs to one call, so in the modes other than md_All every
// nested group gives its own first segment. Instance 0 lets all repetitions share a block, where
// they become numbered occurrences.
void tTabrix_Messages_Details::AddPostFields(tRefDetailStruct& s, const edifact::tMessageEntry* group, int level) {
  const tPar_DetailMode mode = s.fParameter->fModePost;
  if (mode == md_None) return;
  bool first = true;
  for (const edifact::tMessageEntry* c : ChildrenOf(group)) {
    if (c->IsGroup()) {
      AddPostFields(s, c, level);
      continue;
    }
    // Segments on the repeating segment's own level already have their blocks from
    // AddCurrentFields.
    if (!c->Segment || c->Level <= level) continue;
    if (!(mode == md_All || first)) continue;
    tRefMain* ref = fRef_Mains.GetFirst(c);
    if (!ref) continue;
    AppendBlock(s, s.createNew(c, "", 0, rdk_Post), ref);
    first = false;
  }
}

// Gives each structure a fresh section layout and field list, and each message one empty record
// list per structure. The position of a structure in fRefDetails, its fidx and the position of its
// list in rec->fDetails must agree, as FillDetails picks the list by fidx.
void tTabrix_Messages_Details::CreateDetailLists() {
  tabrix::TTabrixDetailInfoList& di = *DetailInfo();
  di.ClearData();
  for (std::size_t i = 0; i < fRefDetails.size(); ++i) {
    tRefDetailStruct& s = *fRefDetails[i];
    s.fidx = static_cast<int>(i);
    s.fSectionInfo = tMsgRecSectionInfo();
    s.fFieldInfos = std::make_unique<tabrix::TTabrixFieldInfoList>();
    di.Add(s.fPath, i == 0, tabrix::TTabrixDetailTypes::aMasterDetail);
  }
  // The lists take the addresses of the section info and the field list, so they are made only
  // after the loop above has replaced both.
  for (tTabrix_Message* rec : fList) {
    rec->fDetails.clear();
    for (const auto& s : fRefDetails)
      rec->fDetails.push_back(std::make_unique<tMsgRecList>(&s->fSectionInfo, s->fFieldInfos.get()));
  }
}

// Has to run before CreateDetailFields, which turns the collected groups into columns.
void tTabrix_Messages_Details::AttachDetailCompositeGroups() {
  for (const auto& s : fRefDetails)
    for (const auto& b : s->fItems)
      if (b->fRefMain) s->AddCompositeGroups(b->fRefMain->fRefCompositeGroups);
}

// Finds the block for a row and tells whether the row starts a new record. CountDetailOccurrences
// and FillDetails both decide through this method; if they differed, a record could hold more
// occurrences than it has columns for. A pre row never begins a record.
tRefDetailField* tTabrix_Messages_Details::DetailBlockOf(tRefDetailStruct& s, const tMessageDigest& m,
                                                         const tDigestRow& row, const edifact::tMessageEntry* e,
                                                         bool hasRecord, bool& begins) const {
  tRefDetailField* b = s.Exists(e, std::string(m.Selector(row)), row.Loop);
  // Rows before the repeating segment are kept for the records that follow; the repeating
  // segment begins a record, and so does any other row of the message before the first one.
  begins = b && b->fKind != rdk_Pre && (b->fKind == rdk_Current || !hasRecord);
  return b;
}

// Runs through the rows as FillDetails will, but only counts, to learn how many numbered columns
// each block needs. The count starts at 1, so a block without rows still gets one set.
void tTabrix_Messages_Details::CountDetailOccurrences() {
  for (const auto& s : fRefDetails)
    for (const auto& b : s->fItems) b->fOccurrences = 1;
  if (fRefDetails.empty()) return;
  for (tTabrix_Message* rec : fList) {
    const tMessageDigest& m = *rec->msg();
    for (const auto& s : fRefDetails) s->fRowsInRecord.assign(s->fItems.size(), -1);  // -1: no record yet
    for (std::size_t i = 0; i < m.MessageRows && i < rec->fRowRefs.size(); ++i) {
      const tRefMain* ref = rec->fRowRefs[i];
      const tDigestRow& row = m.Rows[i];
      if (!ref || ref->fRefDetails.empty() || !ref->fME || !m.SegmentOf(row)) continue;
      for (tRefDetailStruct* s : ref->fRefDetails) {
        bool begins = false;
        // The first counter tells whether a record is open: it is -1 until one begins and 0 or
        // more from then on. Index 0 exists because a structure gets linked to a reference only
        // along with a block.
        tRefDetailField* b = DetailBlockOf(*s, m, row, ref->fME, s->fRowsInRecord[0] >= 0, begins);
        if (!b || b->fKind == rdk_Pre) continue;
        if (begins) s->fRowsInRecord.assign(s->fItems.size(), 0);
        int& n = s->fRowsInRecord[static_cast<std::size_t>(b->fIndex)];
        // Keeps the largest count of any record. If one record has two PIA rows and the next has
        // one, the counter runs 1, 2, is reset, then 1, and the block ends with 2 occurrences.
        b->fOccurrences = std::max(b->fOccurrences, ++n);
      }
    }
  }
}

// Lays out the key fields, then one section per block, then the group sections. It expects the
// empty field lists from CreateDetailLists, because whatever is in the list after SetFieldInfo
// counts as key fields. Stored positions leave these out: with 3 key fields and a first block of 5
// columns in 2 occurrences, the occurrences start at 0 and 5, and the next section at 10, which is
// field 13.
void tTabrix_Messages_Details::CreateDetailFields() {
  CountDetailOccurrences();
  for (const auto& sp : fRefDetails) {
    tRefDetailStruct& s = *sp;
    tabrix::TTabrixFieldInfoList& fields = *s.fFieldInfos;
    s.fSectionInfo.fSectionDeltas.clear();
    tDetailRec::SetFieldInfo(fields);  // section 0, not stored in the records
    const std::int32_t keyFields = s.fKeyFields = fields.Count();
    std::int32_t section = 0;  // of the stored values; the fields' section is one more
    for (const auto& bp : s.fItems) {
      tRefDetailField& b = *bp;
      b.fIdxInFields = fields.Count() - keyFields;
      b.fOccurrenceStarts.clear();
      // A section a block, with the columns of all its occurrences.
      s.fSectionInfo.fSectionDeltas.push_back(fields.Count() - keyFields);
      fields.SetSectionName(section + 1, b.fPath);
      for (int k = 1; k <= b.fOccurrences; ++k) {
        const std::string path = k == 1 ? b.fPath : b.fPath + "#" + std::to_string(k);
        b.fOccurrenceStarts.push_back(fields.Count() - keyFields);
        // FillDetailValues finds a column as start plus slot number, so the columns must come in
        // slot order, one per slot.
        for (const tElementColumn& c : ElementColumns(b.fME->Segment))
          fields.Add(std::make_unique<TTabrixFieldInfo>(UniqueFieldName(fields, path + "/" + c.Name),
                                                        TTabrixFieldTypes::aString, false, false, 0, section + 1, 0, 0,
                                                        2, c.Alias));
      }
      ++section;
    }
    // The group sections begin at this index of fSectionDeltas; FillDetailGroupValues starts
    // counting there.
    s.fBlockSections = section;
    AddDetailGroupFields(s);
  }
}

void tTabrix_Messages_Details::AddDetailGroupFields(tRefDetailStruct& s) {
  // As the master table's group columns, one section per group, after the blocks.
  tabrix::TTabrixFieldInfoList& fields = *s.fFieldInfos;
  s.fGroupFields.clear();
  for (const tRefCompositeGroup* g : s.fRefCompositeGroups) {
    const tpar_CompositeGroup& par = *g->fPar_CompositeGroup;
    // FillDetailGroupValues skips groups by this same test while it counts sections. If the two
    // tests differed, values would land in the columns of another group.
    if (par.fTyp == cgtHead || !par.fCD || g->fDistinctValues.empty()) continue;
    // Stored sections and positions leave out the key fields of section 0.
    const std::int32_t keyFields = s.fKeyFields;
    // Taken before the delta is pushed: after 2 blocks the group gets field section 3, and its
    // delta goes to index 2.
    const auto section = static_cast<std::int32_t>(s.fSectionInfo.fSectionDeltas.size()) + 1;
    s.fSectionInfo.fSectionDeltas.push_back(fields.Count() - keyFields);
    const std::string code = par.fCD->Code();
    for (const std::string& v : g->fDistinctValues)
      for (const edifact::tCompositeElement& ce : par.fCD->Components) {
        // The selecting component gets no column, as its value already stands in brackets in the
        // names of the others.
        if (&ce == par.fSelector_CE || !ce.Element) continue;
        // Computed before the field is added, so it is the position the new column will have,
        // counted from the start of the group's section.
        s.fGroupFields[{g, &ce, v}] = fields.Count() - keyFields - s.fSectionInfo.fSectionDeltas.back();
        fields.Add(std::make_unique<TTabrixFieldInfo>(
            UniqueFieldName(fields, "g_" + code + "[" + v + "]_" + ce.Element->NoStr()), TTabrixFieldTypes::aString,
            false, false, 0, section));
      }
    fields.SetSectionName(section, "g_" + code);
  }
}

void tTabrix_Messages_Details::FillDetailGroupValues(tRefDetailStruct& s, tMsgRec& rec, const tMessageDigest& msg,
                                                     const tDigestRow& row) {
  if (s.fGroupFields.empty()) return;
  std::int32_t section = s.fBlockSections;
  for (const tRefCompositeGroup* g : s.fRefCompositeGroups) {
    const tpar_CompositeGroup& par = *g->fPar_CompositeGroup;
    if (par.fTyp == cgtHead || !par.fCD || g->fDistinctValues.empty()) continue;
    const std::size_t first =
        static_cast<std::size_t>(s.fSectionInfo.fSectionDeltas[static_cast<std::size_t>(section++)]);
    ForQualifiedValues(fSlots, msg.SegmentOf(row), msg.ValuesOf(row), par.fCD, par.fSelector_CE,
                       [&](const edifact::tCompositeElement* ce, const std::string& qualifier, const tDigestValue& v) {
                         // A component and qualifier for which no column was made are passed over.
                         auto it = s.fGroupFields.find({g, ce, qualifier});
                         if (it == s.fGroupFields.end()) return;
                         const std::size_t pos = first + static_cast<std::size_t>(it->second);
                         if (pos >= rec.ValueCount()) return;
                         (*s.fFieldInfos)[static_cast<std::int32_t>(pos) + s.fKeyFields]->SetDefaultVisible(true);
                         rec.PutValue(pos, v);
                       });
  }
}

// Extends the marks of the base class to every entry between the first and the last detail entry
// in definition order. With details at index 12 and 30, the references from 12 to 30 are marked,
// those in between included. Marks are only set here, never taken back.
void tTabrix_Messages_Details::MarkFiltered() {
  tTabrix_Messages_CompositeGroup::MarkFiltered();
  if (fRefDetails.empty()) return;
  int lo = fRefDetails.front()->fME->Index, hi = lo;
  for (const auto& s : fRefDetails) {
    lo = std::min<int>(lo, s->fME->Index);
    hi = std::max<int>(hi, s->fME->Index);
  }
  for (const auto& r : fRef_Mains)
    if (!r->fFiltered && r->fME && r->fME->Index >= lo && r->fME->Index <= hi) r->fFiltered = true;
}

void tTabrix_Messages_Details::StartRecord(tTabrix_Message&) {
  // A message without an enclosing segment must not show the previous message's values.
  for (const auto& s : fRefDetails) {
    // FillDetails indexes these counters by block, so they need the size of fItems before the
    // first row arrives.
    s->fRowsInRecord.assign(s->fItems.size(), 0);
    for (const auto& b : s->fItems) b->fCurrentRef = nullptr;
  }
}

// Handles one row for each structure its reference is linked to. Rows must arrive in message
// order, since a row goes into the record begun last and takes over the pre rows seen so far.
void tTabrix_Messages_Details::FillDetails(tTabrix_Message& rec, const tDigestRow& row, tRefMain* ref) {
  if (ref->fRefDetails.empty() || !ref->fME) return;
  const edifact::tMessageEntry* e = ref->fME;
  const tMessageDigest& m = *rec.msg();
  for (tRefDetailStruct* s : ref->fRefDetails) {
    tMsgRecList& list = *rec.fDetails[static_cast<std::size_t>(s->fidx)];
    bool begins = false;
    tRefDetailField* b = DetailBlockOf(*s, m, row, e, list.Count() > 0, begins);
    if (!b) continue;
    if (b->fKind == rdk_Pre) {
      // Only the address is kept, so the row must stay in place until the message is done. It is
      // copied into each record that begins later, until another row of the same block replaces
      // it.
      b->fCurrentRef = &row;
      continue;
    }
    if (begins) {
      auto* r = new tDetailRec(&s->fSectionInfo);
      r->fMaster = &rec;
      r->ResetValues(static_cast<std::size_t>(s->fFieldInfos->Count() - s->fKeyFields));
      r->SetSource(m.Values);
      list.Add(r);
      // Numbering starts again with every record, so its first PIA goes to the unnumbered columns.
      s->fRowsInRecord.assign(s->fItems.size(), 0);
      // Pre blocks are not counted in CountDetailOccurrences and keep one set of columns, hence
      // the fixed occurrence 1.
      for (const auto& pre : s->fItems)
        if (pre->fCurrentRef) FillDetailValues(*s, *pre, 1, *r, m, *pre->fCurrentRef);
    }
    const int occurrence = ++s->fRowsInRecord[static_cast<std::size_t>(b->fIndex)];
    // There is a last record here, because a row that is not pre begins one when the list is still
    // empty.
    FillDetailValues(*s, *b, occurrence, *list.Last(), m, row);
  }
}

// Writes the values of one row into the columns of the given occurrence and marks those columns
// visible by default. An occurrence without columns is ignored.
void tTabrix_Messages_Details::FillDetailValues(tRefDetailStruct& s, const tRefDetailField& b, int occurrence,
                                                tMsgRec& rec, const tMessageDigest& msg, const tDigestRow& row) {
  const edifact::tSegmentDefinition* sd = msg.SegmentOf(row);
  if (!sd || occurrence < 1 || occurrence > static_cast<int>(b.fOccurrenceStarts.size())) return;
  // With starts 0 and 5, slot 3 of the second occurrence goes to position 8.
  const auto start = static_cast<std::size_t>(b.fOccurrenceStarts[static_cast<std::size_t>(occurrence - 1)]);
  const tSlotLayout::tSlots& slots = fSlots.Of(sd);
  for (const tDigestValue& v : msg.ValuesOf(row)) {
    const std::size_t pos = start + v.Slot;
    if (pos >= rec.ValueCount()) break;
    std::string_view t = v.Text;
    // In VDA messages, blanks around the value of a slot without a component are cut off: "  AB "
    // becomes "AB", and a value of blanks alone becomes empty.
    if (msg.IsVDA && slots.Owner[v.Slot].Component == tSlotLayout::kNoComponent) {
      const auto a = t.find_first_not_of(' ');
      t = a == std::string_view::npos ? std::string_view() : t.substr(a, t.find_last_not_of(' ') - a + 1);
    }
    // An empty value is not stored and does not make its column visible.
    if (t.empty()) continue;
    (*s.fFieldInfos)[static_cast<std::int32_t>(pos) + s.fKeyFields]->SetDefaultVisible(true);
    // Trimming can only shorten, so an equal size means the text is unchanged and the digest value
    // itself can be stored.
    if (t.size() == v.Text.size())
      rec.PutValue(pos, v);
    else
      rec.PutValue(pos, t);
  }
  FillDetailGroupValues(s, rec, msg, row);
}

}  // namespace velmora::folder
