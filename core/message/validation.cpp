// Validation of a parsed interchange: releases and message definitions, the segments of the
// rows, matching against the segment tables, segment counts, element values, and the
// collection of every finding.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "edifact/edifact.h"
#include "message/cloned_segment.h"
#include "message/control_characters.h"
#include "message/envelope_check.h"
#include "message/error_text.h"
#include "message/interchange.h"
#include "message/utf8_scan.h"
#include "message/value_rules.h"

namespace velmora::message {

namespace {

std::string ReplaceLineBreaks(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
      out += "; ";
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The segments that stand between messages: the service string advice and the envelope.
bool IsEnvelopeRow(const tTextRow& row) {
  const std::string_view t = row.fTag;
  if (t.size() != 3 || t[0] != 'U' || t[1] != 'N') return false;
  return t[2] == 'A' || t[2] == 'B' || t[2] == 'G' || t[2] == 'E' || t[2] == 'Z';
}

// A service segment's tag ("UN" and a letter): a test cheaper than comparing names, for every row.
bool IsServiceTag(std::string_view tag) {
  return tag.size() == 3 && tag[0] == 'U' && tag[1] == 'N';
}

const tUNA& UNAOf(const tTextRow* row) {
  static const tUNA defaults;
  return row && row->Interchange && row->Interchange->UNA ? *row->Interchange->UNA : defaults;
}

}  // namespace

// ---- one message

namespace {

// The first entry of a group at list position g, when it is a segment: the one that starts
// each of the group's iterations.
const edifact::tSegmentDefinition* Trigger(const tClonedShape& shape, int g) {
  const tClonedShape::tNode& n = shape.Nodes[static_cast<std::size_t>(g)];
  if (n.Childs.empty()) return nullptr;
  const auto* first = shape.Nodes[static_cast<std::size_t>(n.Childs.front())].ME;
  return first ? first->Segment : nullptr;
}

// The nearest enclosing group of the node at list position n; -1 when there is none.
int GroupAbove(const tClonedShape& shape, int n) {
  for (int a = shape.Nodes[static_cast<std::size_t>(n)].Parent; a >= 0;
       a = shape.Nodes[static_cast<std::size_t>(a)].Parent)
    if (const auto* me = shape.Nodes[static_cast<std::size_t>(a)].ME; me && me->IsGroup()) return a;
  return -1;
}

// Whether a section control row fits the UNS entry at list position node: where the table
// has two, the one between header and detail takes "D", the other "S"; a single one takes
// either qualifier, as many tables do not say.
bool SectionControlFits(const tClonedShape& shape, int node, const tTextRow& row) {
  if (shape.UNSNodes.size() < 2) return true;
  const tUNA& una = UNAOf(&row);
  std::string tag, qualifier;
  una.NextElement(una.NextElement(row.Text, tag), qualifier);
  if (qualifier == "D") return node == shape.UNSNodes.front();
  if (qualifier == "S") return node == shape.UNSNodes.back();
  return true;
}

}  // namespace

tTextRow* tMessageValidateStruct::NextRow(const tTextRow* row) const {
  for (int i = row->MessageIdx + 1; i < Rows.Count(); ++i)
    if (Rows[i]->Error.empty()) return Rows[i];
  return nullptr;
}

void tMessageValidateStruct::Record(tTextRow* row, int node) {
  const tClonedMessageDefinition& tree = *ClonedMessageDefinition;
  const auto& shape = tree.Shape()->Nodes;
  ++fLoop[node];
  auto& loops = row->VisInfo.Loops;
  const int level = shape[static_cast<std::size_t>(node)].Level;
  if (static_cast<int>(loops.size()) < level - 1) loops.resize(static_cast<std::size_t>(level - 1), 0);
  // The node's ancestors exist with it: walked through their links.
  tClonedMessageEntry*& known = fNodes[node];
  if (!known) known = tree.Node(node);
  tClonedMessageEntry* e = known;
  for (tClonedMessageEntry* a = e; a; a = a->Parent) {
    const int n = a->ListIndex;
    const int l = shape[static_cast<std::size_t>(n)].Level;
    if (l <= 1) continue;
    loops[static_cast<std::size_t>(l - 2)] = fLoop[n];
    a->Loop = fLoop[n];
    a->MaxLoop = std::max(a->MaxLoop, a->Loop);
  }
  row->ClonedMessageEntry = e;
  e->MessageRows.Add(row);
}

void tMessageValidateStruct::Match(int node, tTextRow*& cursor, const tTextRow* stop) {
  if (!cursor || node < 0 || cursor == stop) return;
  const tClonedShape& shape = *ClonedMessageDefinition->Shape();
  const tClonedShape::tNode& s = shape.Nodes[static_cast<std::size_t>(node)];
  if (s.ME && s.ME->Segment && s.ME->Segment == cursor->Segment) {
    do {
      Record(cursor, node);
      cursor = NextRow(cursor);
      if (!cursor || cursor == stop) break;
    } while (cursor->Segment == s.ME->Segment && fLoop[node] < s.ME->Max);
    return;
  }
  // Another iteration only starts when the last one consumed a row; a group's entries are
  // walked for any row, whether its first segment is there or not.
  int previous = -1;
  for (int i = 0; i < s.Max && cursor; ++i) {
    if (cursor->MessageIdx <= previous) break;
    previous = cursor->MessageIdx;
    ++fLoop[node];
    for (int child : s.Childs) {
      if (!cursor || cursor == stop) continue;
      // A subtree without the cursor's segment takes no row; its counters are reset below.
      if (!shape.Reaches(child, fSegmentNumbers[cursor->MessageIdx])) continue;
      Match(child, cursor, stop);
    }
    for (int child : s.Childs) fLoop[child] = 0;
    if (cursor && cursor->MessageIdx == previous) break;
  }
}

void tMessageValidateStruct::NoteMissing(int node, tTextRow* at) {
  const tClonedShape::tNode& n = ClonedMessageDefinition->Shape()->Nodes[static_cast<std::size_t>(node)];
  if (!n.ME || !n.ME->Mandatory) return;
  // The header and trailer are the envelope's business; a section control is often left out
  // of segment tables' sections and is not asked for here.
  static const int unh = edifact::tSegmentDefinition::StrToTag("UNH"),
                   unt = edifact::tSegmentDefinition::StrToTag("UNT"),
                   uns = edifact::tSegmentDefinition::StrToTag("UNS");
  if (n.ME->Segment) {
    const int tag = n.ME->Segment->TagInt();
    if (tag == unh || tag == unt || tag == uns) return;
  }
  fMissing->push_back({node, at});
}

namespace {

// The entry's name with its enclosing groups: "SG2/NAD".
std::string EntryPath(const tClonedShape& shape, int node) {
  std::string path;
  for (int n = node; n >= 0; n = shape.Nodes[static_cast<std::size_t>(n)].Parent) {
    const tClonedShape::tNode& x = shape.Nodes[static_cast<std::size_t>(n)];
    if (!x.ME) break;
    path = x.ME->Name() + (path.empty() ? "" : "/") + path;
  }
  return path;
}

}  // namespace

void tMessageValidateStruct::CheckSectionControl(tTextRow* summaryStart) {
  // A mandatory UNS that matching leaves aside: as many UNS rows as the table asks for.
  const int asked = ClonedMessageDefinition->Shape()->MandatoryUNS;
  int found = 0;
  for (const tTextRow* row : Rows)
    if (row->TagIs("UNS")) ++found;
  if (found >= asked) return;
  tTextRow* at = summaryStart ? summaryStart : (UNT ? UNT : Rows.Last());
  if (!at) return;
  tFinding f;
  f.Code = codes::kMissing;
  f.Text = "Mandatory segment UNS missing before " + at->Tag();
  at->AddFinding(std::move(f));
}

void tMessageValidateStruct::ReportMissing() {
  if (!fMissing) return;
  const tClonedShape& shape = *ClonedMessageDefinition->Shape();
  for (const tMissing& m : *fMissing) {
    const tClonedShape::tNode& n = shape.Nodes[static_cast<std::size_t>(m.Node)];
    if (fMisplaced) {
      const edifact::tSegmentDefinition* segment = n.ME->IsGroup() ? Trigger(shape, m.Node) : n.ME->Segment;
      if (std::find(fMisplaced->begin(), fMisplaced->end(), segment) != fMisplaced->end()) continue;
    }
    tFinding f;
    f.Code = codes::kMissing;
    const std::string path = EntryPath(shape, m.Node);
    f.Text = n.ME->IsGroup() ? "Mandatory segment group " + path + " (" +
                                   (n.ME->Childs().front() && n.ME->Childs().front()->Segment
                                        ? n.ME->Childs().front()->Segment->Tag()
                                        : std::string("?")) +
                                   ") missing"
                             : "Mandatory segment " + path + " missing";
    tTextRow* at = m.At ? m.At : (UNT ? UNT : Rows.Last());
    if (at) {
      f.Text += " before " + at->Tag();
      at->AddFinding(std::move(f));
    }
  }
}

void tMessageValidateStruct::CheckSegmentCount() {
  if (!UNT) return;
  const tUNA& una = UNAOf(UNT);
  std::string value;
  una.NextElement(una.NextElement(UNT->Text, value), value);
  int stated = 0;
  tFinding f;
  f.Position = "0074";
  f.ElementPos = 1;
  if (!TryStrToInt(value, stated)) {
    f.Code = codes::kSegmentCountUnreadable;
    f.Text = "Number of segments not correct!";
    UNT->AddFinding(std::move(f));
  } else if (stated != Rows.Count()) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "Number of Segments is wrong: %d instead of %d", Rows.Count(), stated);
    f.Code = codes::kControlCountMismatch;
    f.Text = buf;
    UNT->AddFinding(std::move(f));
  }
}

// A VDA trailer counts the records of its transmission by type, itself included, in its fields
// "Counter record type NNN". A message is one transmission; the count starts again after a
// trailer all the same.
void tMessageValidateStruct::CheckRecordCounts() {
  static constexpr std::string_view kCounter = "Counter record type ";
  std::unordered_map<std::string, int> counted;  // by record type, in this transmission
  for (tTextRow* row : Rows) {
    ++counted[row->fTag.str()];
    if (!row->Segment) continue;
    bool trailer = false;
    int position = 0;
    for (const auto& se : row->Segment->Entries) {
      ++position;
      const edifact::tElementDefinition* el = se.Element;
      if (!el || el->Min() < 1) continue;
      const std::string& name = el->Name();
      if (name.size() != kCounter.size() + 3 || name.compare(0, kCounter.size(), kCounter) != 0) continue;
      trailer = true;
      const std::string type = name.substr(kCounter.size());
      const std::string_view text = row->Text;
      const std::size_t b = utf8::Advance(text, 0, static_cast<std::size_t>(el->Min() - 1));
      const std::size_t e = utf8::Advance(text, b, static_cast<std::size_t>(el->Max()));
      std::string value(text.substr(b, e - b));
      value.erase(0, value.find_first_not_of(' '));
      value.erase(value.find_last_not_of(' ') + 1);
      int stated = 0;
      // A blank or unreadable counter is the field check's finding.
      if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || !TryStrToInt(value, stated))
        continue;
      const auto it = counted.find(type);
      const int found = it == counted.end() ? 0 : it->second;
      if (found == stated) continue;
      tFinding f;
      f.Code = codes::kControlCountMismatch;
      f.Position = ElementId(el->No());
      f.ElementPos = position;
      f.Text =
          "Number of records " + type + " is wrong: " + std::to_string(found) + " instead of " + std::to_string(stated);
      row->AddFinding(std::move(f));
    }
    if (trailer) counted.clear();
  }
}

namespace {
int ListPos(const tClonedMessageEntry* n) {
  return n ? n->ListIndex : -1;
}
}  // namespace

void tMessageValidateStruct::Validate() {
  ResetRows();
  const tClonedMessageDefinition& tree = *ClonedMessageDefinition;
  const tInterchange* ic = Rows.Empty() ? nullptr : Rows.First()->Interchange;
  const bool structure = ic && ic->Rules.Structure && !ic->IsVDA && tree.Shape();
  // The classic rules count the segments too; only a switched-off envelope check skips it.
  // Without its UNH a message's start is unknown: its UNT count has nothing to count against
  // (the classic rules count the rows filed into it).
  const bool count = ic && (ic->Rules.Envelope || ic->Rules.Classic) && (UNH || ic->Rules.Classic);
  PrepareMatching(structure);
  if (!Rows.Empty()) {
    if (ic && ic->IsVDA)
      MatchRecords(*ic);
    else if (structure)
      MatchInOrder(count);
    else
      MatchSections(count);
  }
  fMissing = nullptr;
  fNodes = nullptr;
  fSegmentNumbers = nullptr;

  VisualAnalysis();
  fLoop = nullptr;

  CollectSubtreeRows();
  Valid = Unchecked || (!tree.Empty() && tree.Root()->Error.empty());
}

void tMessageValidateStruct::ResetRows() {
  for (int i = 0; i < Rows.Count(); ++i) {
    tTextRow* row = Rows[i];
    row->VisInfo.Loops.clear();
    row->VisInfo.Cardinality = carMaster;
    row->MessageIdx = i;
    row->ClonedMessageEntry = nullptr;
  }
}

void tMessageValidateStruct::PrepareMatching(bool structure) {
  const tClonedMessageDefinition& tree = *ClonedMessageDefinition;
  static thread_local std::vector<int> loopCounters;
  static thread_local std::vector<tClonedMessageEntry*> nodes;  // made nodes by list position, while matching
  const std::size_t positions = static_cast<std::size_t>(tree.Shape() ? tree.Shape()->Count() : 0) + 1;
  loopCounters.assign(positions, 0);
  fLoop = loopCounters.data();
  nodes.assign(positions, nullptr);
  fNodes = nodes.data();
  static thread_local std::vector<int> segmentNumbers;  // of the rows, in the table's numbering
  segmentNumbers.resize(static_cast<std::size_t>(Rows.Count()));
  for (int i = 0; i < Rows.Count(); ++i)
    segmentNumbers[static_cast<std::size_t>(i)] = tree.Shape() ? tree.Shape()->SegmentNumber(Rows[i]->Segment) : -1;
  fSegmentNumbers = segmentNumbers.data();
  static thread_local std::vector<tMissing> missing;
  missing.clear();
  fMissing = structure ? &missing : nullptr;
}

void tMessageValidateStruct::MatchRecords(const tInterchange& ic) {
  IdxDetail = IdxSummary = -1;
  UNH = Rows.First();
  UNT = Rows.Last();
  if (ic.Rules.Classic) {
    // As one message from the first record, up to where matching stops.
    tTextRow* cursor = Rows.First();
    Match(ListPos(ClonedMessageDefinition->GetHeader()), cursor, nullptr);
    return;
  }
  if (ClonedMessageDefinition->Shape()) MatchTransmission(ic);
  if (ic.Rules.Envelope) CheckRecordCounts();
}

namespace {

// The list position of the record a group's iterations begin with (its first child's, down
// through groups); a record's own; -1 for an empty group.
int FirstRecord(const tClonedShape& shape, int node) {
  while (node >= 0) {
    const tClonedShape::tNode& n = shape.Nodes[static_cast<std::size_t>(node)];
    if (!n.ME) return -1;
    if (n.ME->Segment) return node;
    node = n.Childs.empty() ? -1 : n.Childs.front();
  }
  return -1;
}

}  // namespace

// Record by record: each goes to the first place after the record matched before where it
// may stand (a repetition of that record, a later entry of its group, a new iteration of the
// group or of a group around it, a later entry further out); an iteration of a group begins
// with the group's first record only. A record with no such place is passed over and matching
// goes on after it, with the first of each run of them reported. The mandatory entries a
// record was placed beyond are missing, but for those whose records were found out of order
// (they are there, misplaced) and those after the last record of a transmission without its
// trailer (which is reported instead: the transmission is cut short).
void tMessageValidateStruct::MatchTransmission(const tInterchange& ic) {
  const tClonedShape& shape = *ClonedMessageDefinition->Shape();
  const auto& nodes = shape.Nodes;
  auto node = [&](int i) -> const tClonedShape::tNode& { return nodes[static_cast<std::size_t>(i)]; };
  const tClonedMessageEntry* header = ClonedMessageDefinition->GetHeader();
  if (!header) return;
  const int section = header->ListIndex;
  const bool structure = ic.Rules.Structure;
  struct tMissed {
    int Node;
    tTextRow* At;  // the record placed beyond it
  };
  static thread_local std::vector<tMissed> missed;
  static thread_local std::vector<int> passed;     // mandatory entries the record at hand would pass
  static thread_local std::vector<int> misplaced;  // segment numbers of the records out of order
  missed.clear();
  misplaced.clear();
  ++fLoop[section];
  int at = -1;                     // the list position the record before was placed at; -1: none yet
  const tTextRow* last = nullptr;  // that record
  bool inRun = false;              // the record before was out of order
  for (tTextRow* row : Rows) {
    if (!row->Segment || !row->Error.empty()) continue;  // a record type without a layout
    passed.clear();
    int target = -1;
    int opened = -1;     // the group a new iteration of which the record begins
    int exhausted = -1;  // the record or group the record would repeat beyond its maximum
    if (at >= 0 && node(at).ME->Segment == row->Segment) {
      if (fLoop[at] < node(at).Max)
        target = at;
      else
        exhausted = at;
    }
    int parent = at >= 0 ? node(at).Parent : section;
    std::size_t next = at >= 0 ? static_cast<std::size_t>(node(at).ChildIndex) + 1 : 0;
    while (target < 0) {
      const tClonedShape::tNode& p = node(parent);
      for (std::size_t k = next; k < p.Childs.size(); ++k) {
        const int y = p.Childs[k];
        const int first = FirstRecord(shape, y);
        if (first >= 0 && node(first).ME->Segment == row->Segment) {
          target = first;
          if (first != y) opened = y;
          break;
        }
        if (node(y).ME && node(y).ME->Mandatory && fLoop[y] == 0) passed.push_back(y);
      }
      if (target >= 0 || !p.ME) break;  // placed, or nowhere in the transmission
      const int first = FirstRecord(shape, parent);
      if (first >= 0 && node(first).ME->Segment == row->Segment) {
        if (fLoop[parent] < p.Max) {
          target = first;
          opened = parent;
          break;
        }
        if (exhausted < 0) exhausted = parent;
      }
      next = static_cast<std::size_t>(p.ChildIndex) + 1;
      parent = p.Parent;
    }
    if (target < 0) {
      misplaced.push_back(fSegmentNumbers[row->MessageIdx]);
      if (structure && !inRun) {
        tFinding f;
        const std::string tag = row->Segment->Tag();
        if (exhausted >= 0 && node(exhausted).ME->Segment) {
          f.Code = codes::kTooManyRepetitions;
          f.Text = "Record " + tag + " repeated more than " + std::to_string(node(exhausted).Max) + " times";
        } else if (exhausted >= 0) {
          f.Code = codes::kTooManyGroupRepetitions;
          f.Text = "Group " + node(exhausted).ME->Description() + " (" + tag + ") repeated more than " +
                   std::to_string(node(exhausted).Max) + " times";
        } else {
          f.Code = codes::kNotSupportedInPosition;
          f.Text = "Record " + tag + " is out of order or not in " + nodes.front().Description + " here" +
                   (last ? " (after " + last->Segment->Tag() + ")" : std::string());
        }
        row->AddFinding(std::move(f));
      }
      inRun = true;
      continue;
    }
    inRun = false;
    for (int y : passed) missed.push_back({y, row});
    if (opened >= 0) {
      // A new iteration: the counters below the group start again, those of the groups it
      // opens down to the record count it.
      std::fill(fLoop + opened + 1, fLoop + node(opened).End, 0);
      for (int g = opened; g != target; g = node(g).Childs.front()) ++fLoop[g];
    }
    Record(row, target);
    at = target;
    last = row;
  }

  // The trailer is the transmission's last entry; without it the transmission is cut short.
  const int trailer = node(section).Childs.empty() ? -1 : node(section).Childs.back();
  const bool cut = trailer >= 0 && fLoop[trailer] == 0 && node(trailer).ME && node(trailer).ME->Segment;
  if (cut && ic.Rules.Envelope && !Rows.Empty()) {
    tTextRow* end = Rows.Last();
    const bool fileEnds = ic.Rows.Last() == end;
    tFinding f;
    f.Code = codes::kTrailerMissing;
    f.Text = "Trailer record " + node(trailer).ME->Segment->Tag() +
             (fileEnds ? " missing at the end of the file: the transmission is cut off"
                       : " missing: the transmission ends without its trailer");
    end->AddFinding(std::move(f));
  }
  if (!structure) return;
  for (const tMissed& m : missed) {
    const bool there = std::any_of(misplaced.begin(), misplaced.end(), [&](int n) { return shape.Reaches(m.Node, n); });
    if (there) continue;
    const edifact::tMessageEntry& me = *node(m.Node).ME;
    tFinding f;
    f.Code = codes::kMissing;
    if (me.Segment) {
      f.Text = "Mandatory record " + me.Segment->Tag() + " missing before " + m.At->Segment->Tag();
    } else {
      const int first = FirstRecord(shape, m.Node);
      f.Text = "Mandatory group " + me.Description() + " (" +
               (first >= 0 ? node(first).ME->Segment->Tag() : std::string("?")) + ") missing before " +
               m.At->Segment->Tag();
    }
    m.At->AddFinding(std::move(f));
  }
}

void tMessageValidateStruct::MatchSections(bool countSegments) {
  const tClonedMessageDefinition& tree = *ClonedMessageDefinition;
  // The section positions found while filing; matching may move IdxDetail.
  if (!fSectionsRead) {
    fReadIdxDetail = IdxDetail;
    fSectionsRead = true;
  }
  IdxDetail = fReadIdxDetail;
  tTextRow* cursor = Rows.First();
  const tTextRow* stop = IdxDetail >= 0 ? RowAt(IdxDetail + 1) : IdxSummary >= 0 ? RowAt(IdxSummary + 1) : Rows.Last();
  Match(ListPos(tree.GetHeader()), cursor, stop);
  if (IdxDetail == -1) IdxDetail = cursor ? cursor->MessageIdx : Rows.Count();

  cursor = IdxDetail >= 0 ? RowAt(IdxDetail) : Rows.First();
  stop = IdxSummary >= 0 ? RowAt(IdxSummary + 1) : Rows.Last();
  if (cursor) Match(ListPos(tree.GetDetail()), cursor, stop);

  if (IdxSummary >= 0) {
    cursor = RowAt(IdxSummary + 1);
    if (cursor) Match(ListPos(tree.GetSummary()), cursor, nullptr);
  }
  if (countSegments) CheckSegmentCount();
}

int tMessageValidateStruct::LoopOf(int node, const tPlace* tentative) const {
  if (!tentative) return fLoop[node];
  if (node == tentative->Node) return tentative->Repeat ? fLoop[node] + 1 : 1;
  if (node == tentative->Group) return fLoop[node] + 1;
  // The groups between the entry and the group whose iteration it starts: none, since a
  // group is entered at its first entry, which is a segment.
  return fLoop[node];
}

tMessageValidateStruct::tPlace tMessageValidateStruct::FindPlace(int pos, const tTextRow& row, const tPlace* tentative,
                                                                 std::vector<int>* missed) const {
  const tClonedShape& shape = *ClonedMessageDefinition->Shape();
  const auto& nodes = shape.Nodes;
  const edifact::tSegmentDefinition* segment = row.Segment;
  const int number = fSegmentNumbers[row.MessageIdx];
  if (number < 0) return {};  // not in this table at all
  const bool uns = !shape.UNSNodes.empty() && row.TagIs("UNS");
  const tClonedShape::tNode& at = nodes[static_cast<std::size_t>(pos)];
  if (pos > 0 && at.ME && at.ME->Segment == segment && LoopOf(pos, tentative) < at.Max) return {pos, -1, true};
  int q = pos == 0 ? 1 : at.End;
  int group = pos == 0 ? -1 : GroupAbove(shape, pos);
  const int count = shape.Count();
  for (;;) {
    // Past the end of a group: another iteration of it, when the row starts one.
    while (group >= 0 && q >= nodes[static_cast<std::size_t>(group)].End) {
      const tClonedShape::tNode& g = nodes[static_cast<std::size_t>(group)];
      if (Trigger(shape, group) == segment && LoopOf(group, tentative) < g.Max) return {g.Childs.front(), group, false};
      group = GroupAbove(shape, group);
    }
    if (q >= count) return {};
    const tClonedShape::tNode& x = nodes[static_cast<std::size_t>(q)];
    if (!x.ME) {  // a section: its entries follow
      q = !missed && !shape.Reaches(q, number) ? x.End : q + 1;
      continue;
    }
    if (x.ME->Segment) {
      if (x.ME->Segment == segment && (!uns || SectionControlFits(shape, q, row))) return {q, -1, false};
      if (missed && x.ME->Mandatory) missed->push_back(q);
      ++q;
      continue;
    }
    if (Trigger(shape, q) == segment) return {x.Childs.front(), q, false};
    if (missed && x.ME->Mandatory) missed->push_back(q);
    q = x.End;
  }
}

void tMessageValidateStruct::TakePlace(tTextRow* row, const tPlace& place) {
  if (place.Group >= 0) {
    const tClonedShape::tNode& g = ClonedMessageDefinition->Shape()->Nodes[static_cast<std::size_t>(place.Group)];
    // A new iteration: its entries start counting again.
    if (fLoop[place.Group] > 0) std::fill(fLoop + place.Group + 1, fLoop + g.End, 0);
    ++fLoop[place.Group];
  }
  Record(row, place.Node);
}

void tMessageValidateStruct::ReportUnplaced(tTextRow* row, int pos) {
  const tClonedShape& shape = *ClonedMessageDefinition->Shape();
  const tClonedShape::tNode& at = shape.Nodes[static_cast<std::size_t>(pos)];
  const std::string tag = row->Segment->Tag();
  tFinding f;
  if (pos > 0 && at.ME && at.ME->Segment == row->Segment && fLoop[pos] >= at.Max) {
    f.Code = codes::kTooManyRepetitions;
    f.Text = "Segment " + tag + " repeated more than " + std::to_string(at.Max) + " times";
  } else {
    for (int g = pos > 0 ? GroupAbove(shape, pos) : -1; g >= 0; g = GroupAbove(shape, g)) {
      const tClonedShape::tNode& n = shape.Nodes[static_cast<std::size_t>(g)];
      if (Trigger(shape, g) == row->Segment && fLoop[g] >= n.Max) {
        f.Code = codes::kTooManyGroupRepetitions;
        f.Text =
            "Segment group " + n.ME->Name() + " (" + tag + ") repeated more than " + std::to_string(n.Max) + " times";
        break;
      }
    }
    if (!f.Code) {
      f.Code = codes::kNotSupportedInPosition;
      f.Text = "Segment " + tag + " is out of order or not in the segment table here" +
               (pos > 0 && at.ME && at.ME->Segment ? " (after " + at.ME->Segment->Tag() + ")" : std::string());
    }
  }
  row->AddFinding(std::move(f));
}

void tMessageValidateStruct::MatchInOrder(bool countSegments) {
  const tClonedShape& shape = *ClonedMessageDefinition->Shape();
  if (!fSectionsRead) {
    fReadIdxDetail = IdxDetail;
    fSectionsRead = true;
  }
  IdxDetail = fReadIdxDetail;
  // The place of the row at hand and the entries it passes, and the same for the next row
  // from there: worked out to see whether the row strands the next, and used when it does not.
  static thread_local std::vector<int> missed, missedNext;
  static thread_local std::vector<const edifact::tSegmentDefinition*> misplaced;
  misplaced.clear();
  fMisplaced = &misplaced;
  auto eligible = [&](int i) { return Rows[i]->Error.empty() && Rows[i]->Segment; };
  int pos = 0;            // the entry of the last row placed; 0: none yet
  bool skipping = false;  // the row before was passed over: a run of them is one fault
  int firstBeyondHeader = -1;
  tTextRow* beyondUNS = nullptr;  // the first row placed after the table's first section control
  const int header = shape.Nodes[0].Childs.empty() ? -1 : shape.Nodes[0].Childs.front();
  const int headerEnd = header >= 0 ? shape.Nodes[static_cast<std::size_t>(header)].End : 0;
  const bool tableHasUNS = !shape.UNSNodes.empty();
  tPlace known;  // the place of row knownFor, found from pos
  int knownFor = -1;
  for (int i = 0; i < Rows.Count(); ++i) {
    if (!eligible(i)) continue;
    tTextRow* row = Rows[i];
    tPlace place;
    if (knownFor == i) {
      place = known;
      std::swap(missed, missedNext);
    } else {
      missed.clear();
      place = FindPlace(pos, *row, nullptr, &missed);
    }
    knownFor = -1;
    int k = i + 1;
    while (k < Rows.Count() && !eligible(k)) ++k;
    if (place.Node >= 0 && k < Rows.Count()) {
      missedNext.clear();
      known = FindPlace(place.Node, *Rows[k], &place, &missedNext);
      knownFor = k;
      // A place far ahead can be a stray row's: when the next row has another place from
      // here but none from there, and the row after it none either, this row is the one out
      // of order (else the next row is, and is found so when its turn comes).
      if (known.Node < 0 && !place.Repeat && fSegmentNumbers[k] >= 0) {
        const tPlace fromHere = FindPlace(pos, *Rows[k], nullptr, nullptr);
        int third = k + 1;
        while (third < Rows.Count() && !eligible(third)) ++third;
        if (fromHere.Node >= 0 && fromHere.Node != place.Node &&
            !(third < Rows.Count() && FindPlace(place.Node, *Rows[third], &place, nullptr).Node >= 0)) {
          place = {};
          knownFor = -1;
        }
      }
    }
    if (place.Node < 0) {
      // A section control the table has no place for is no fault of the message's content.
      if (!skipping && !(row->TagIs("UNS") && !tableHasUNS)) ReportUnplaced(row, pos);
      // A segment that is there, out of place, is not missing as well.
      if (std::find(fMisplaced->begin(), fMisplaced->end(), row->Segment) == fMisplaced->end())
        fMisplaced->push_back(row->Segment);
      skipping = true;
      continue;
    }
    skipping = false;
    for (int node : missed) NoteMissing(node, row);
    TakePlace(row, place);
    pos = place.Node;
    if (firstBeyondHeader < 0 && header >= 0 && (pos < header || pos >= headerEnd)) firstBeyondHeader = i;
    if (!beyondUNS && tableHasUNS && pos > shape.UNSNodes.front()) beyondUNS = row;
  }
  if (IdxDetail < 0) IdxDetail = firstBeyondHeader >= 0 ? firstBeyondHeader : Rows.Count();
  ReportMissing();
  if (UNT) CheckSectionControl(beyondUNS);
  if (countSegments) CheckSegmentCount();
  fMisplaced = nullptr;
}

// Every group, section and the root list the rows of their subtree. Nodes without rows of
// their own have no rows in their subtree either, and need not exist for this.
void tMessageValidateStruct::CollectSubtreeRows() {
  const auto& made = ClonedMessageDefinition->Made();
  static thread_local std::vector<std::pair<tClonedMessageEntry*, int>> attached;  // kept for its memory
  attached.clear();
  for (const auto& node : made)
    if (!node->MessageRows.Empty()) attached.emplace_back(node.get(), node->MessageRows.Count());
  for (const auto& [node, count] : attached)
    for (int k = 0; k < count; ++k)
      for (tClonedMessageEntry* a = node->Parent; a; a = a->Parent) a->MessageRows.Add(node->MessageRows[k]);
}

// ---- the interchange

namespace {

// "TAG[n]" + "/" + the position within the segment, when there is one.
void CompletePosition(tFinding& f, const std::string& tag, int n) {
  if (f.Position.find('[') != std::string::npos) return;  // complete already
  std::string p = tag + "[" + std::to_string(n) + "]";
  if (!f.Position.empty()) p += "/" + f.Position;
  f.Position = std::move(p);
}

}  // namespace

void tInterchange::ReadNamedReleases() const {
  if (IsVDA || !EDIFACT) return;
  std::string lastVersion, lastRelease, lastAgency;
  bool looked = false;
  for (const auto& g : Groups) {
    for (const auto& m : g->Messages) {
      if (!m->UNH) continue;
      std::string type, version, release, agency;
      MessageIdentifier(*UNA, m->UNH->Text, type, version, release, &agency);
      if (looked && version == lastVersion && release == lastRelease && agency == lastAgency) continue;
      looked = true;
      if (Rules.Classic)
        EDIFACT->Releases.Lookup(version, release);
      else
        EDIFACT->Releases.Resolve(agency, version, release);
      lastVersion = version;
      lastRelease = release;
      lastAgency = agency;
    }
  }
}

void tInterchange::ResetValidation() {
  Valid = true;
  SegmentsFound = true;
  Findings.clear();
  for (tTextRow* row : CheckedRows()) {
    row->Error.clear();
    row->Findings.clear();
    row->Segment = nullptr;
    row->ClonedMessageEntry = nullptr;
    row->VisInfo.Loops.clear();
    row->VisInfo.Indent = -1;
    row->VisInfo.Cardinality = carUnknown;
  }
  auto reset = [](tMessageBase& m) {
    m.Valid = true;
    m.Unchecked = false;
    m.Error.clear();
    m.Findings.clear();
    m.Release = nullptr;
    m.ClonedMessageDefinition->ClearData();
  };
  if (fEditChecked) {
    // The groups' verdicts follow from the messages' (CollectFindings).
    if (fEdited) reset(*fEdited);
    return;
  }
  fEditIndex.Clear();
  for (const auto& g : Groups) {
    g->Valid = true;
    for (const auto& m : g->Messages) reset(*m);
  }
}

namespace {

// Segments by tag: a few tags make up most rows, the last look-ups answer again.
class tSegmentCache {
 public:
  const edifact::tSegmentDefinition* Get(const edifact::tSegmentDirectory& directory, std::string_view tagText) {
    const int tag = edifact::tSegmentDefinition::StrToTag(tagText);
    if (tag < 0 || tagText.size() != 3) return directory.GetSegmentByTag(tagText);
    tSlot& slot = fSlots[static_cast<std::size_t>(tag ^ (tag >> 7) ^ (tag >> 14)) % fSlots.size()];
    if (slot.Directory != &directory || slot.Tag != tag) {
      slot.Directory = &directory;
      slot.Tag = tag;
      slot.Segment = directory.GetSegment(tag);
    }
    return slot.Segment;
  }

 private:
  struct tSlot {
    const edifact::tSegmentDirectory* Directory = nullptr;
    int Tag = -1;
    const edifact::tSegmentDefinition* Segment = nullptr;
  };
  std::array<tSlot, 64> fSlots{};
};

}  // namespace

namespace {

// A finding about a message's header, at its UNH (or first row); errors also go to Error.
void AddHeaderFinding(tMessage& m, int code, tSeverity severity, const std::string& position, int component,
                      const std::string& text) {
  tFinding f;
  f.Code = code;
  f.Severity = severity;
  f.Position = position;
  f.ElementPos = position.empty() ? 0 : 2;
  f.ComponentPos = component;
  f.Text = text;
  const tTextRow* at = m.UNH ? m.UNH : m.Rows.First();
  f.Row = at ? at->InterchangeIdx : -1;
  if (f.IsError()) {
    m.Valid = false;
    AppendMessage(text, m.Error);
  }
  m.Findings.push_back(std::move(f));
}

}  // namespace

namespace {

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A message version number (0052) of the UN directories.
bool IsUNVersion(const edifact::tRelease* base, const std::string& version) {
  const edifact::tElementDefinition* el = base ? base->ElementDirectory.GetElementNo(52) : nullptr;
  if (el && el->HasCodeLists()) return el->GetCodeList(version) != nullptr;
  return version == "D" || version == "S" || version == "1" || version == "2" || version == "4" ||
         (version.size() == 2 && version >= "88" && version <= "93");
}

// A release number (0054) of that version: a code of the list, or one of a later directory
// ("25A"; the long form "13131B" too, as release look-up reads it: two digits, a capital letter last).
bool IsUNRelease(const edifact::tRelease* base, const std::string& version, const std::string& release) {
  const edifact::tElementDefinition* el = base ? base->ElementDirectory.GetElementNo(54) : nullptr;
  if (el && el->GetCodeList(release)) return true;
  if (version == "D" || version == "S")
    return release.size() >= 3 && AllDigits(std::string_view(release).substr(0, 2)) && release.back() >= 'A' &&
           release.back() <= 'Z' && std::all_of(release.begin(), release.end(), [](char c) {
             return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
           });
  return release.size() <= 3 && AllDigits(release);
}

}  // namespace

// What finding releases, definitions and segments keeps from one message to the next:
// messages in a row mostly share their header and type, the last look-ups answer again.
struct tInterchange::tLookups {
  std::string VDARecord;  // the record type the VDA message looked up last begins with
  edifact::tRelease* VDARelease = nullptr;
  std::string VDAType;
  std::string Version, ReleaseText, Agency, Type;
  bool Looked = false;
  edifact::tReleaseMatch Match;
  const edifact::tRelease* DirectoryOf = nullptr;
  const edifact::tMessageDefinition* Definition = nullptr;
  tSegmentCache Segments;
};

void tInterchange::FindReleasesAndSegments() {
  tLookups lookups;
  for (const auto& g : Groups) {
    for (const auto& m : g->Messages) {
      if (!Checked(*m)) continue;
      std::string msgType, association;
      FindRelease(*m, lookups, msgType, association);
      if (m->Release) {
        FindDefinition(*m, lookups, msgType, association);
        FindSegments(*m, lookups);
      }
      if (!m->Valid) {
        g->Valid = false;
        Valid = false;
      }
    }
  }
}

namespace {

// A UN message header whose version (0052) or release (0054) is no code at all, or the two
// swapped: an error, where a well-formed release we lack is a warning. True when it is one.
bool UNVersionFault(tMessage& m, const edifact::tRelease* base, const std::string& version,
                    const std::string& release) {
  const std::string unchecked = ": the message content is not checked";
  if (version.empty() || release.empty()) {
    const bool first = version.empty();
    AddHeaderFinding(m, codes::kMissing, tSeverity::Error, first ? "S009/0052" : "S009/0054", first ? 2 : 3,
                     std::string(first ? "Message version" : "Message release") + " missing" + unchecked);
    return true;
  }
  if (!IsUNVersion(base, version)) {
    if (IsUNVersion(base, release) && IsUNRelease(base, release, version))
      AddHeaderFinding(m, codes::kInvalidValue, tSeverity::Error, "S009/0052", 2,
                       "Message version " + version + " and release " + release + " are swapped (" + release + ":" +
                           version + " is meant)" + unchecked);
    else
      AddHeaderFinding(m, codes::kInvalidValue, tSeverity::Error, "S009/0052", 2,
                       "Message version " + version + " is not a code of 0052" + unchecked);
    return true;
  }
  if (!IsUNRelease(base, version, release)) {
    AddHeaderFinding(m, codes::kInvalidValue, tSeverity::Error, "S009/0054", 3,
                     "Message release " + release + " is not a code of 0054 for version " + version + unchecked);
    return true;
  }
  return false;
}

}  // namespace

void tInterchange::FindRelease(tMessage& m, tLookups& lookups, std::string& msgType, std::string& association) {
  const edifact::tReleases& releases = EDIFACT->Releases;
  if (IsVDA) {
    // Each transmission is a message of the standard its header record begins.
    const std::string_view first = m.Rows.Empty() ? std::string_view() : std::string_view(m.Rows.First()->Text);
    const std::string_view record = first.substr(0, utf8::Advance(first, 0, 3));
    if (lookups.VDARecord != record || !lookups.Looked) {
      lookups.Looked = true;
      lookups.VDARecord = record;
      lookups.VDAType.clear();
      lookups.VDARelease = releases.LookupVDA(lookups.VDARecord, lookups.VDAType);
    }
    m.Release = lookups.VDARelease;
    msgType = lookups.VDAType;
    if (!m.Release)
      AddHeaderFinding(m, codes::kMessageUnknown, tSeverity::Error, "", 0,
                       "No VDA message begins with record type " + lookups.VDARecord);
    return;
  }
  if (!m.UNH) {
    AddHeaderFinding(m, codes::kHeaderMissing, tSeverity::Error, "", 0, "UNH missing");
    return;
  }
  std::string version, release, agency;
  MessageIdentifier(*UNA, m.UNH->Text, msgType, version, release, &agency, &association);
  edifact::tReleaseMatch& match = lookups.Match;
  if (!lookups.Looked || version != lookups.Version || release != lookups.ReleaseText || agency != lookups.Agency) {
    lookups.Looked = true;
    if (Rules.Classic) {
      match = {};
      match.Release = releases.Lookup(version, release);
      match.Kind = edifact::tReleaseMatch::rmExact;
    } else {
      match = releases.Resolve(agency, version, release);
    }
    lookups.Version = version;
    lookups.ReleaseText = release;
    lookups.Agency = agency;
  }
  m.Release = match.Release;
  edifact::tReleaseMatch::tKind kind = match.Kind;
  // Service messages (CONTRL, AUTACK) have versions of their own; the service directory holds them.
  if (!Rules.Classic && kind == edifact::tReleaseMatch::rmNotInDirectories && (agency.empty() || agency == "UN"))
    if (edifact::tRelease* base = releases.Base(); base && base->MessageDirectory.LookupMessageName(msgType)) {
      m.Release = base;
      kind = edifact::tReleaseMatch::rmExact;
    }
  if (Rules.Classic && !m.Release) {
    AddHeaderFinding(m, codes::kReleaseUnknown, tSeverity::Error, "", 0,
                     version + "." + release + " could not be found");
  } else if (!m.Release || kind == edifact::tReleaseMatch::rmNotInDirectories) {
    // Not a release of ours: its rows are read and its envelope checked, nothing else.
    m.Release = nullptr;
    m.Unchecked = true;
    if (!Rules.Classic && (agency.empty() || agency == "UN") && UNVersionFault(m, releases.Base(), version, release))
      return;
    AddHeaderFinding(m, codes::kReleaseUnknown, tSeverity::Warning, "S009", 0,
                     "Release " + (match.Named.empty() ? version + "." + release : match.Named) +
                         (agency.empty() || agency == "UN" ? std::string() : " of agency " + agency) +
                         " is not in the directories: the message content is not checked");
  } else if (kind == edifact::tReleaseMatch::rmOlder) {
    AddHeaderFinding(m, codes::kReleaseFallback, tSeverity::Warning, "S009", 0,
                     "Release " + match.Named + " is not in the directories: checked against " + m.Release->Name +
                         ", the newest release before it");
  }
}

void tInterchange::FindDefinition(tMessage& m, tLookups& lookups, const std::string& msgType,
                                  const std::string& association) {
  if (m.Release != lookups.DirectoryOf || msgType != lookups.Type) {
    lookups.Definition = m.Release->MessageDirectory.LookupMessageName(msgType);
    lookups.DirectoryOf = m.Release;
    lookups.Type = msgType;
  }
  if (const auto* md = lookups.Definition) {
    if (Shapes) {
      m.ClonedMessageDefinition->CopyFrom(Shapes->Get(md));
    } else {
      auto& shape = fShapes[md];
      if (!shape) shape = std::make_shared<const tClonedShape>(md);
      m.ClonedMessageDefinition->CopyFrom(shape);
    }
    // Made again from the pool when the message is matched, after the one before gave its nodes back.
    if (!TreeHeld(m)) m.ClonedMessageDefinition->ReleaseNodes();
  } else if (!Rules.Classic && !IsVDA && !association.empty()) {
    // A message an association defines on a UN release: not in the directories.
    m.Release = nullptr;
    m.Unchecked = true;
    AddHeaderFinding(m, codes::kReleaseUnknown, tSeverity::Warning, "S009/0057", 5,
                     "Message type " + msgType + " of association " + association +
                         " is not in the directories: the message content is not checked");
  } else if (!Rules.Classic && !IsVDA) {
    AddHeaderFinding(m, codes::kMessageUnknown, tSeverity::Error, "S009/0065", 1,
                     "Message type " + msgType + " is not in release " + m.Release->Name);
  }
}

void tInterchange::FindSegments(tMessage& m, tLookups& lookups) {
  for (tTextRow* row : m.Rows) {
    if (!m.Release) break;
    if (const auto* sd = lookups.Segments.Get(m.Release->SegmentDirectory, row->fTag)) {
      row->Segment = sd;
      row->VisInfo.Cardinality = carStructure;
    } else {
      tFinding f;
      f.Code = codes::kUnknownTag;
      // A record type without a layout: the records around it are still matched and checked.
      f.Text = IsVDA && !Rules.Classic ? "Record type " + row->fTag + " is in no VDA standard of the directories"
                                       : "Tag " + row->fTag + " could not be found";
      row->AddFinding(std::move(f));
      m.Valid = false;
    }
  }
}

void tInterchange::FindServiceSegments() {
  const edifact::tRelease* base = EDIFACT->Releases.Base();
  tTextRow* outside = nullptr;  // the first row of a run of rows outside every message
  int runLength = 0;
  int previous = -1;  // the index of the row checked before: a run ends where rows are left out
  auto endRun = [&] {
    if (!outside) return;
    tFinding f;
    f.Code = codes::kOutsideMessage;
    f.Text = "Segment " + outside->fTag + " is outside every message";
    if (runLength > 1)
      f.Text += " (and the " + std::to_string(runLength - 1) + " segment" + (runLength > 2 ? "s" : "") + " after it)";
    outside->AddFinding(std::move(f));
    Valid = false;
    outside = nullptr;
    runLength = 0;
  };
  for (tTextRow* row : CheckedRows()) {
    if (row->InterchangeIdx != previous + 1) endRun();
    previous = row->InterchangeIdx;
    const bool inMessage = InMessage(*row);
    if (!inMessage && !Rules.Classic && !IsVDA && !IsEnvelopeRow(*row) && utf8::CharCount(row->fTag) >= 3) {
      // Between the messages only the envelope stands; such a row belongs to none of them.
      if (!outside) outside = row;
      ++runLength;
      continue;
    }
    endRun();
    if (row->Segment || !row->Error.empty()) continue;
    // The rows of a message in a release we do not have: only the service segments are ours.
    const bool unchecked = inMessage && row->MessageBase->Unchecked;
    const edifact::tSegmentDefinition* sd = nullptr;
    if (row->TagIs("UNA") && !(base && base->SegmentDirectory.GetSegmentByTag("UNA"))) {
      continue;  // a service string advice without a definition to check it against
    } else if (utf8::CharCount(row->fTag) < 3) {
      if (unchecked) continue;
      tFinding f;
      f.Code = codes::kIncorrectTag;
      f.Text = "Tag " + row->fTag + " is not correct";
      row->AddFinding(std::move(f));
    } else if (base && (sd = base->SegmentDirectory.GetSegmentByTag(row->fTag))) {
      row->Segment = sd;
      row->VisInfo.Cardinality = carStructure;
    } else if (!unchecked) {
      tFinding f;
      f.Code = codes::kUnknownTag;
      f.Text = "Tag " + row->fTag + " could not be found";
      row->AddFinding(std::move(f));
    }
    if (!row->Error.empty()) Valid = false;
  }
  endRun();
}

void tInterchange::FindRecordsOutside() {
  const edifact::tRelease* vda = EDIFACT->Releases.VDA();
  const tTextRow* before = nullptr;  // the last record of the transmission before
  bool reported = false;             // the run of records outside at hand has its finding
  for (tTextRow* row : Rows) {
    if (!row->Segment && row->Error.empty()) {
      if (const auto* sd = vda ? vda->SegmentDirectory.GetSegmentByTag(row->fTag) : nullptr) {
        row->Segment = sd;
        row->VisInfo.Cardinality = carStructure;
      } else {
        tFinding f;
        f.Code = codes::kUnknownTag;
        f.Text = "Record type " + row->fTag + " is in no VDA standard of the directories";
        row->AddFinding(std::move(f));
        Valid = false;
      }
    }
    if (InMessage(*row)) {
      before = row;
      reported = false;
      continue;
    }
    // Once for each run, at its first record of a known type.
    if (!row->Segment || reported || !Rules.Envelope) continue;
    reported = true;
    tFinding f;
    f.Code = codes::kOutsideMessage;
    f.Text =
        before ? "Record " + row->fTag + " after trailer record " + before->fTag + " is outside every transmission"
               : "Record " + row->fTag + " is outside every transmission: the file does not begin with a header record";
    row->AddFinding(std::move(f));
  }
}

namespace {

// The first two roles of a service string advice that share one character ("" when none do). A
// blank decimal mark, release character or repetition separator is not in use.
std::string AdviceCollision(const tUNA& una) {
  const struct {
    char32_t C;
    const char* Role;
  } roles[] = {{una.ComponentDataElementSeperator, "component data element separator"},
               {una.DataElementSeperator, "data element separator"},
               {una.DecimalMarc, "decimal mark"},
               {una.ReleaseCharacter, "release character"},
               {una.RepetitionSeparator, "repetition separator"},
               {una.SegmentTerminator, "segment terminator"}};
  for (std::size_t i = 0; i < std::size(roles); ++i)
    for (std::size_t j = i + 1; j < std::size(roles); ++j)
      if (roles[i].C == roles[j].C && roles[i].C != U' ') {
        std::string c;
        utf8::Append(c, roles[i].C);
        return "\"" + c + "\" is both the " + roles[i].Role + " and the " + roles[j].Role;
      }
  return {};
}

}  // namespace

void tInterchange::CheckEnvelopeSegments() {
  if (Rules.Classic || IsVDA) return;
  const edifact::tReleases& releases = EDIFACT->Releases;
  int version = fSyntaxVersionAtRows, read = 0;
  const edifact::tRelease* envelope = releases.ServiceSegments(version);
  std::string identifier;
  for (tTextRow* row : CheckedRows()) {
    if (!row->Segment || !IsServiceTag(row->fTag) || !tEnvelopeCheck::IsEnvelopeTag(row->fTag)) continue;
    if (row->TagIs("UNB")) {
      ReadSyntaxIdentifier(row->Text, *UNA, identifier, read);
      if (read != version) envelope = releases.ServiceSegments(version = read);
    }
    if (const char32_t repetition = UNA->RepetitionSeparatorOf(version)) CheckNoRepetition(*row, repetition);
    // Inside a message the release's header and trailer stay, which its tree and tables name
    // (CheckValues checks them as the syntax version defines them).
    if (envelope == releases.Base() || InMessage(*row)) continue;
    if (const auto* sd = envelope->SegmentDirectory.GetSegmentByTag(row->fTag)) row->Segment = sd;
  }
}

void tInterchange::CheckNoRepetition(tTextRow& row, char32_t repetition) const {
  // No element of the envelope's segments repeats: the first unreleased repetition separator.
  const tUNA& una = *UNA;
  const std::string& text = row.Text;
  int element = 0;
  std::size_t len = 1;
  for (std::size_t i = 0; i < text.size(); i += len) {
    const char32_t c = utf8::Decode(text, i, len);
    len = std::max<std::size_t>(1, len);
    if (c == una.ReleaseCharacter) {
      i += len;
      len = i < text.size() ? utf8::CharLen(text, i) : 1;
    } else if (c == una.DataElementSeperator) {
      ++element;
    } else if (c == repetition && element > 0) {
      tFinding f;
      f.Code = codes::kTooManyRepetitions;
      f.ElementPos = element;
      const auto& entries = row.Segment->Entries;
      if (element <= static_cast<int>(entries.size()))
        f.Position = entries[static_cast<std::size_t>(element - 1)].Description();
      std::string sep;
      utf8::Append(sep, repetition);
      f.Text = "Data element " + (f.Position.empty() ? std::to_string(element) : f.Position) +
               " repeated (repetition separator \"" + sep + "\"): no element of " + row.fTag + " repeats";
      row.AddFinding(std::move(f));
      return;
    }
  }
}

namespace {

// A later advice's text ("UNA" and five characters; its terminator ended it) gives the
// delimiters in force.
bool SameAdvice(std::string_view text, const tUNA& una) {
  const char32_t in[] = {una.ComponentDataElementSeperator, una.DataElementSeperator, una.DecimalMarc,
                         una.ReleaseCharacter, una.RepetitionSeparator};
  std::size_t at = 3, len = 0;
  for (const char32_t c : in) {
    if (at >= text.size() || utf8::Decode(text, at, len) != c) return false;
    at += std::max<std::size_t>(1, len);
  }
  return at == text.size();
}

}  // namespace

void tInterchange::CheckTagsAndAdvice() {
  if (Rules.Classic || IsVDA) return;
  const int first = Rows.Empty() ? 0 : Rows.First()->InterchangeIdx;
  for (tTextRow* row : CheckedRows()) {
    const int k = row->InterchangeIdx - first;
    const std::string_view tag = row->fTag;
    // The tag is looked up in capitals, so that the rest of the segment is checked all the same.
    // A tag that is not found is told once, as such (and not at all in a message not checked).
    if (row->Segment && row->Text.compare(0, tag.size(), tag) != 0) {
      tFinding f;
      f.Code = codes::kIncorrectTag;
      f.Text =
          "Tag " + row->Text.substr(0, tag.size()) + " is not in capital letters (read as " + std::string(tag) + ")";
      row->AddFinding(std::move(f));
    }
    if (!IsServiceTag(tag) || tag[2] != 'A' || !Rules.Envelope) continue;
    tFinding f;
    // Windows and pieces end after a UNT: the rows around an advice are held with it.
    const tTextRow* before = k > 0 ? Rows[k - 1] : nullptr;
    const tTextRow* after = k + 1 < Rows.Count() ? Rows[k + 1] : nullptr;
    if (row->InterchangeIdx == 0) {
      if (std::string collision = AdviceCollision(*UNA); !collision.empty()) {
        f.Code = codes::kInvalidValue;
        f.Text = "UNA gives two roles one character: " + collision;
      }
    } else if (before && before->TagIs("UNA")) {
      f.Code = codes::kEnvelopeOrder;
      f.Text = "UNA repeated: only the first advice is read";
    } else if (after && after->TagIs("UNB")) {
      // The advice of a later interchange: only the file's first is read, which is harmless
      // while it gives the same delimiters.
      if (!SameAdvice(row->Text, *UNA)) {
        f.Code = codes::kEnvelopeOrder;
        f.Text = "UNA of a later interchange gives other delimiters than the file's first: they are not applied";
      }
    } else {
      f.Code = codes::kEnvelopeOrder;
      f.Text = "UNA is neither the first segment of the file nor before a UNB: its delimiters do not apply";
    }
    if (f.Code) row->AddFinding(std::move(f));
  }
}

void tInterchange::CheckValues() {
  // With the classic rules, one unknown tag or release anywhere leaves every value unchecked.
  const bool check =
      ValueChecks == vcAlways || (ValueChecks == vcWhenSegmentsFound && (SegmentsFound || !Rules.Classic));
  if (!check) return;
  // Rows whose working copy a viewer has asked for get it refilled; every other row is
  // checked on one shared copy per segment definition, so that a large file does not keep a
  // value object per element of every row.
  std::array<std::pair<const edifact::tSegmentDefinition*, tClonedSegmentDefinition*>, 64> recent{};
  // Each interchange of the file by the syntax version its UNB names (the dates of UNB and UNG
  // follow it); the version as parsed is restored after.
  // The syntax identifier too: an interchange of another syntax family has code lists of its own.
  struct tRestore {
    int& Version;
    int Parsed;
    std::string& Identifier;
    std::string ParsedIdentifier;
    ~tRestore() {
      Version = Parsed;
      Identifier = std::move(ParsedIdentifier);
    }
  } restore{SyntaxVersion, SyntaxVersion, SyntaxIdentifier, SyntaxIdentifier};
  SyntaxVersion = fSyntaxVersionAtRows;
  SyntaxIdentifier = fSyntaxAtRows;
  // A message's header and trailer keep the segments of its release's table, which matching
  // follows; their values are checked as the syntax version defines them.
  const edifact::tReleases& releases = EDIFACT->Releases;
  const edifact::tRelease* envelope = Rules.Classic ? releases.Base() : releases.ServiceSegments(SyntaxVersion);
  for (tTextRow* row : CheckedRows()) {
    if (row->TagIs("UNB")) {
      const int before = SyntaxVersion;
      ReadSyntaxIdentifier(row->Text, *UNA, SyntaxIdentifier, SyntaxVersion);
      if (!Rules.Classic && SyntaxVersion != before) envelope = releases.ServiceSegments(SyntaxVersion);
    }
    if (!row->Segment) continue;
    // A message of another agency or association: its header's codes are not ours either.
    if (row->MessageBase && row->MessageBase->Unchecked && InMessage(*row)) continue;
    const edifact::tSegmentDefinition* sd = row->Segment;
    if (envelope != releases.Base() && IsServiceTag(row->fTag) && (row->fTag[2] == 'H' || row->fTag[2] == 'T') &&
        InMessage(*row))
      if (const auto* own = envelope->SegmentDirectory.GetSegmentByTag(row->fTag)) sd = own;
    if (sd == row->Segment && row->HasClonedSegmentDefinition()) {
      row->ClonedSegmentDefinition()->Validate();
      continue;
    }
    // A few segments make most rows: their copies are found in a small table first.
    auto& slot = recent[(reinterpret_cast<std::uintptr_t>(sd) >> 4) % recent.size()];
    if (slot.first != sd) {
      auto& copy = fSharedSegments[sd];
      if (!copy) {
        copy = std::make_unique<tClonedSegmentDefinition>(sd, row);
        copy->WithLookupText = false;  // nobody looks at these values
      }
      slot = {sd, copy.get()};
    }
    slot.second->MessageRow = row;
    slot.second->Validate();
  }
}

void tInterchange::CheckRepertoire() {
  if (IsVDA) return;
  // Each interchange of the file by the identifier its UNB names.
  std::string identifier = fSyntaxAtRows;
  // Characters beyond ASCII are checked where the text read them as they are meant: UTF-8
  // (UNOW, UNOY) and ISO 8859-1 (UNOC, read as Windows-1252); the other ISO 8859 levels would
  // need their own decoding, so only their ASCII part is checked.
  auto repertoireOf = [](const std::string& id) -> const tRepertoire* {
    if (id == "UNOA" || id == "UNOB" || id == "UNOC" || id == "UNOW" || id == "UNOY") return &RepertoireOf(id);
    return id.size() == 4 && id.compare(0, 3, "UNO") == 0 ? &RepertoireOf("UNOW") : &RepertoireOf(id);
  };
  const tRepertoire* repertoire = repertoireOf(identifier);
  const tUNA& una = *UNA;
  // The delimiters the file declares are syntax, not data.
  auto delimiter = [&](char32_t c) {
    return c == una.ComponentDataElementSeperator || c == una.DataElementSeperator || c == una.ReleaseCharacter ||
           c == una.SegmentTerminator || c == una.RepetitionSeparator || c == una.DecimalMarc;
  };
  for (tTextRow* row : CheckedRows()) {
    if (row->TagIs("UNB")) {
      int version = 0;
      ReadSyntaxIdentifier(row->Text, una, identifier, version);
      repertoire = repertoireOf(identifier);
    }
    if (!repertoire->Checked || row->TagIs("UNA")) continue;
    std::size_t at = 0;
    for (std::size_t from = 0;; from = at + 1) {
      at = FirstOutsideRepertoire(std::string_view(row->Text).substr(from), *repertoire);
      if (at == std::string::npos) break;
      at += from;
      std::size_t n = 1;
      if (!delimiter(utf8::Decode(row->Text, at, n))) break;
    }
    if (at == std::string::npos) continue;
    std::size_t len = 1;
    const char32_t c = utf8::Decode(row->Text, at, len);
    len = std::max<std::size_t>(1, len);
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    tFinding f;
    f.Code = codes::kInvalidCharacter;
    f.Text = "Character \"" + row->Text.substr(at, len) + "\" (" + code + ") at character " +
             std::to_string(utf8::CharCount(std::string_view(row->Text).substr(0, at)) + 1) +
             " of the segment is outside the repertoire of " + identifier;
    row->AddFinding(std::move(f));
  }
}

tFindings tInterchange::EnvelopeFindings() const {
  if (IsVDA) return {};
  tEnvelopeCheck envelope(*UNA);
  for (const tTextRow* row : Rows)
    if (tEnvelopeCheck::IsEnvelopeTag(row->fTag)) envelope.Add(row->InterchangeIdx, row->fTag, row->Text);
  return EnvelopeFindingsOf(envelope);
}

tFindings tInterchange::EnvelopeFindingsOf(tEnvelopeCheck& envelope) const {
  const int last = Rows.Empty() ? -1 : Rows.Last()->InterchangeIdx;
  envelope.Finish(last);
  tFindings findings = std::move(envelope.Findings);
  if (tFinding layout = LayoutFinding(LayoutSkipped, last); layout.Code && !Rules.Classic)
    findings.push_back(std::move(layout));
  if (tFinding controls = ControlFinding(LayoutSkipped, last); controls.Code && !Rules.Classic)
    findings.push_back(std::move(controls));
  if (tFinding cut = LongSegmentFinding(LayoutSkipped, last); cut.Code) findings.push_back(std::move(cut));
  if (fEndsUnterminated && last >= 0) {
    tFinding f;
    f.Code = codes::kUnterminated;
    f.Text = "The last segment has no terminator: the file is cut off";
    f.Row = last;
    findings.push_back(std::move(f));
  }
  return findings;
}

void tInterchange::CheckEnvelope() {
  if (!fEditChecked) {
    tFindings findings = EnvelopeFindings();
    if (TrailersMayFollow) std::erase_if(findings, [](const tFinding& f) { return f.Code == codes::kTrailerMissing; });
    AddEnvelopeFindings(findings);
    if (!OnWindow) fEditIndex.EnvelopeFindings = std::move(findings);
    return;
  }
  // The envelope rows' texts make the findings: made again only when one of them was edited.
  tFindings& findings = fEditIndex.EnvelopeFindings;
  if (fEditedEnvelope) {
    tEnvelopeCheck envelope(*UNA);
    const std::string_view texts = fEditIndex.Texts;
    const auto& edited = fEditIndex.Edited;
    for (const auto& e : fEditIndex.Envelope) {
      const auto changed = edited.find(e.Row);
      envelope.Add(e.Row, std::string_view(e.Tag, 3),
                   changed == edited.end() ? texts.substr(e.At, e.Size) : std::string_view(changed->second));
    }
    findings = EnvelopeFindingsOf(envelope);
  }
  // The rows not checked again keep the envelope findings they had.
  const int first = Rows.Empty() ? 0 : Rows.First()->InterchangeIdx;
  for (const tFinding& f : findings) {
    const int k = f.Row - first;
    if (k < 0 || k >= Rows.Count())
      Findings.push_back(f);
    else if (tTextRow* row = Rows[k]; !InMessage(*row) || Checked(*row->MessageBase))
      row->AddFinding(f);
  }
}

void tInterchange::AddEnvelopeFindings(const tFindings& findings) {
  const int first = Rows.Empty() ? 0 : Rows.First()->InterchangeIdx;
  for (const tFinding& f : findings) {
    const int k = f.Row - first;
    if (k >= 0 && k < Rows.Count()) {
      Rows[k]->AddFinding(f);
    } else {
      Findings.push_back(f);
    }
  }
}

namespace {

using tNodeLines = std::unordered_map<const tClonedMessageEntry*, std::unordered_set<std::string_view>>;

// "index tag: error" of a row whose Error is not empty, its line breaks made "; ".
void RowErrorLine(const tTextRow& row, const std::string& tag, std::string& line) {
  line = std::to_string(row.InterchangeIdx);
  line += ' ';
  line += tag;
  line += ": ";
  if (row.Error.find('\r') == std::string::npos)
    line += row.Error;
  else
    line += ReplaceLineBreaks(row.Error);
}

// Charges the error of a row of m to m's working tree: the row's Error to its node (each text
// once per node: nodeLines), its line to the root and to the section the row lies in.
void ChargeTree(const tMessageBase& m, const tTextRow& row, const std::string& line, tNodeLines& nodeLines) {
  if (row.ClonedMessageEntry && nodeLines[row.ClonedMessageEntry].insert(row.Error.Value()).second)
    AppendLine(row.Error.Value(), row.ClonedMessageEntry->Error);
  const tClonedMessageDefinition& tree = *m.ClonedMessageDefinition;
  if (tClonedMessageEntry* root = tree.Root()) AppendLine(line, root->Error);
  const int k = row.MessageIdx;
  tClonedMessageEntry* section = k < m.IdxDetail     ? tree.GetHeader()
                                 : k >= m.IdxSummary ? tree.GetSummary()
                                                     : tree.GetDetail();
  if (section) AppendLine(line, section->Error);
}

}  // namespace

void tInterchange::CollectFindings() {
  // Every row error is charged to its node, its message, the message's root and section.
  // Lines naming their row are unique; a node's lines are kept once each through a set.
  tNodeLines nodeLines;
  const tMessageBase* counted = nullptr;         // the message whose tags were counted
  std::vector<int> occurrence;                   // of its rows: the n of TAG[n]
  std::unordered_map<std::string, int> outside;  // tags of rows outside messages met so far
  std::string tag, line;                         // of the row at hand
  // A whole check of a whole file makes what a check in part of an edit takes from it.
  const bool index = !fEditChecked && !OnWindow;
  for (tTextRow* row : CheckedRows()) {
    const bool inMessage = InMessage(*row);
    if (index) {
      if (!inMessage) fEditIndex.Outside.push_back(row);
      if (tEnvelopeCheck::IsEnvelopeTag(row->fTag)) {
        fEditIndex.Envelope.push_back({row->InterchangeIdx,
                                       static_cast<std::uint32_t>(fEditIndex.Texts.size()),
                                       static_cast<std::uint32_t>(row->Text.size()),
                                       {row->fTag[0], row->fTag[1], row->fTag[2]}});
        fEditIndex.Texts += row->Text;
      }
    }
    if (!row->Findings.empty()) {
      if (inMessage && counted != row->MessageBase) {
        counted = row->MessageBase;
        std::unordered_map<std::string, int> seen;
        occurrence.assign(static_cast<std::size_t>(counted->Rows.Count()), 0);
        for (int i = 0; i < counted->Rows.Count(); ++i)
          occurrence[static_cast<std::size_t>(i)] = ++seen[counted->Rows[i]->Tag()];
      }
      tag = row->Tag();
      const int n = inMessage ? occurrence[static_cast<std::size_t>(row->MessageIdx)] : outside[tag] + 1;
      for (tFinding& f : row->Findings) CompletePosition(f, tag, n);
      for (const tFinding& f : row->Findings)
        if (f.IsError()) Valid = false;
    }
    if (!inMessage) ++outside[row->Findings.empty() ? row->Tag() : tag];
    if (row->Error.empty()) continue;
    Valid = false;
    // Classic: a row outside messages is charged to the message pending when it was read.
    if (!row->MessageBase || (!inMessage && !Rules.Classic)) continue;
    tMessageBase* m = row->MessageBase;
    m->Valid = false;
    if (!RowLinesInMessages) continue;
    if (row->Findings.empty()) tag = row->Tag();
    RowErrorLine(*row, tag, line);
    AppendLine(line, m->Error);
    // A tree given back gets its lines when it is made again (RebuildTree).
    if (TreeHeld(*m)) ChargeTree(*m, *row, line, nodeLines);
  }
  auto verdict = [](tMessageBase& m) {
    for (tFinding& f : m.Findings) {
      if (f.Row >= 0 && m.UNH && f.Row == m.UNH->InterchangeIdx) CompletePosition(f, "UNH", 1);
      if (f.IsError()) m.Valid = false;
    }
  };
  if (fEditChecked) {
    // Only the edited message's verdict may have changed: the groups count their invalid ones.
    std::vector<int>& invalid = fEditIndex.InvalidMessages;
    if (fEdited) {
      verdict(*fEdited);
      invalid[static_cast<std::size_t>(fEditedGroup)] += (fEditedWasValid ? 1 : 0) - (fEdited->Valid ? 1 : 0);
    }
    for (int g = 0; g < Groups.Count(); ++g) {
      Groups[g]->Valid = invalid[static_cast<std::size_t>(g)] == 0;
      if (!Groups[g]->Valid) Valid = false;
    }
  } else {
    if (index) fEditIndex.InvalidMessages.assign(static_cast<std::size_t>(Groups.Count()), 0);
    for (int g = 0; g < Groups.Count(); ++g)
      for (const auto& m : Groups[g]->Messages) {
        verdict(*m);
        if (m->Valid) continue;
        Groups[g]->Valid = false;
        Valid = false;
        if (index) ++fEditIndex.InvalidMessages[static_cast<std::size_t>(g)];
      }
    fEditIndex.Made = index;
  }
  for (const tFinding& f : Findings)
    if (f.IsError()) Valid = false;
}

void tInterchange::Validate() {
  ResetValidation();
  if (!EDIFACT) return;
  // Matching the messages takes most of the time: it reports from 600 to 950.
  std::uint64_t messages = 0, matched = 0;
  if (Job) {
    Job->ThrowIfStopped();
    for (const auto& g : Groups) messages += static_cast<std::uint64_t>(g->Messages.Count());
  }
  FindReleasesAndSegments();
  if (IsVDA && !Rules.Classic)
    FindRecordsOutside();
  else
    FindServiceSegments();
  if (!fEditChecked) SegmentsFound = Valid;
  if (Job) Job->Report(600);
  for (const auto& g : Groups)
    for (const auto& m : g->Messages) {
      if (Job && (++matched & 0xff) == 0) {
        Job->ThrowIfStopped();
        Job->Report(matched, messages, 600, 950);
      }
      if (!Checked(*m)) continue;
      m->Validate();
      if (!TreeHeld(*m)) DropTree(*m);
    }
  if (Job) Job->ThrowIfStopped();
  // After matching, which passes over rows found wrong before it and matches the message
  // headers and trailers as their release's segment tables name them.
  CheckEnvelopeSegments();
  CheckTagsAndAdvice();
  CheckValues();
  // A window sees a part of the file: its caller checks the envelope of the whole.
  if (Rules.Envelope && !OnWindow && CheckWholeEnvelope) CheckEnvelope();
  if (Rules.Envelope && OnWindow && WholeEnvelope) AddEnvelopeFindings(*WholeEnvelope);
  if (Rules.Envelope && !Rules.Classic) {
    CheckRepertoire();
    CheckControlCharacters();
  }
  CollectFindings();
  fWholeChecked = !OnWindow;
  if (Job) Job->Report(1000);
}

tTextRowsSpan tInterchange::CheckedRows() const {
  if (fEditChecked) return tTextRowsSpan(fEditRows.data(), fEditRows.data() + fEditRows.size());
  return tTextRowsSpan(Rows.Data(), Rows.Data() + Rows.Count());
}

bool tInterchange::GatherEditScope(const tTextRow& row) {
  if (!fEditIndex.Made) return false;
  fEditRows.clear();
  fEdited = InMessage(row) ? row.MessageBase : nullptr;
  fEditedGroup = -1;
  fEditedWasValid = !fEdited || fEdited->Valid;
  const std::vector<tTextRow*>& outside = fEditIndex.Outside;
  if (!fEdited) {
    fEditRows = outside;
    return true;
  }
  // Messages are numbered through the groups in order.
  int k = static_cast<const tMessage*>(fEdited)->MsgIndex - fMsgBase;
  for (int g = 0; g < Groups.Count() && fEditedGroup < 0; ++g) {
    const tMessageList& messages = Groups[g]->Messages;
    if (k >= 0 && k < messages.Count() && messages[k] == fEdited) fEditedGroup = g;
    k -= messages.Count();
  }
  if (fEditedGroup < 0 || fEditedGroup >= static_cast<int>(fEditIndex.InvalidMessages.size())) return false;
  const int from = fEdited->Rows.First()->InterchangeIdx;
  const auto at = std::lower_bound(outside.begin(), outside.end(), from,
                                   [](const tTextRow* r, int idx) { return r->InterchangeIdx < idx; });
  fEditRows.reserve(outside.size() + static_cast<std::size_t>(fEdited->Rows.Count()));
  fEditRows.insert(fEditRows.end(), outside.begin(), at);
  fEditRows.insert(fEditRows.end(), fEdited->Rows.begin(), fEdited->Rows.end());
  fEditRows.insert(fEditRows.end(), at, outside.end());
  return true;
}

}  // namespace velmora::message

namespace velmora::message {

void tInterchange::DropTree(tMessageBase& m) {
  for (tTextRow* row : m.Rows) row->ClonedMessageEntry = nullptr;
  m.ClonedMessageDefinition->ReleaseNodes();
}

void tInterchange::RebuildTree(tMessageBase& m) {
  if (!m.ClonedMessageDefinition->Shape()) return;
  // Matching skips the rows found wrong before it: in a message with a segment table, those
  // without a segment (an unknown tag). What the rows hold now is put back after.
  std::vector<std::pair<std::string, tFindings>> held;
  held.reserve(static_cast<std::size_t>(m.Rows.Count()));
  for (tTextRow* row : m.Rows) {
    held.emplace_back(std::move(row->Error), std::move(row->Findings));
    row->Error = row->Segment ? "" : "?";
    row->Findings.clear();
  }
  // The root and the sections exist in every tree (CopyFrom), matched to or not.
  const tClonedMessageDefinition& tree = *m.ClonedMessageDefinition;
  tree.GetHeader();
  tree.GetDetail();
  tree.GetSummary();
  const bool valid = m.Valid;
  m.Validate();
  m.Valid = valid;
  for (int i = 0; i < m.Rows.Count(); ++i) {
    tTextRow* row = m.Rows[i];
    row->Error = std::move(held[static_cast<std::size_t>(i)].first);
    row->Findings = std::move(held[static_cast<std::size_t>(i)].second);
  }
  if (!RowLinesInMessages) return;
  // The rows CollectFindings charged to m, in the same order.
  tNodeLines nodeLines;
  std::string line;
  for (const tTextRow* row : Rows) {
    if (row->MessageBase != &m || row->Error.empty() || (!InMessage(*row) && !Rules.Classic)) continue;
    RowErrorLine(*row, row->Tag(), line);
    ChargeTree(m, *row, line, nodeLines);
  }
}

tClonedMessageDefinition* tInterchange::MessageTree(tMessageBase& m) {
  if (!TreeHeld(m)) {
    if (fTreeKept) DropTree(*fTreeKept);
    fTreeKept = &m;
    RebuildTree(m);
  }
  return m.ClonedMessageDefinition.get();
}

}  // namespace velmora::message
