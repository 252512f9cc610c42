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

const tUNA& UNAOf(const tTextRow* row) {
  static const tUNA defaults;
  return row && row->Interchange && row->Interchange->UNA ? *row->Interchange->UNA : defaults;
}

}  // namespace

// ---- one message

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
  // With the structure checked, an iteration of a group starts with the group's first
  // segment only (the classic matching walks a group's entries for any row).
  const edifact::tSegmentDefinition* trigger = nullptr;
  if (fMissing && s.ME && s.ME->IsGroup() && !s.Childs.empty()) {
    const tClonedShape::tNode& first = shape.Nodes[static_cast<std::size_t>(s.Childs.front())];
    if (first.ME && first.ME->Segment) trigger = first.ME->Segment;
  }
  // Another iteration only starts when the last one consumed a row.
  int previous = -1;
  for (int i = 0; i < s.Max && cursor; ++i) {
    if (cursor->MessageIdx <= previous) break;
    if (trigger && cursor->Segment != trigger) break;
    previous = cursor->MessageIdx;
    ++fLoop[node];
    const std::size_t missedBefore = fMissing ? fMissing->size() : 0;
    for (int child : s.Childs) {
      if (!cursor || cursor == stop) {
        if (fMissing) NoteMissing(child, cursor);
        continue;
      }
      // A subtree without the cursor's segment takes no row; its counters are reset below.
      if (!shape.Reaches(child, fSegmentNumbers[cursor->MessageIdx])) {
        if (fMissing) NoteMissing(child, cursor);
        continue;
      }
      const tTextRow* before = cursor;
      Match(child, cursor, stop);
      if (fMissing && cursor == before) NoteMissing(child, cursor);
    }
    for (int child : s.Childs) fLoop[child] = 0;
    if (cursor && cursor->MessageIdx == previous) {
      if (fMissing) fMissing->resize(missedBefore);  // an iteration that took nothing misses nothing
      break;
    }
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
    if (row->fTag == "UNS") ++found;
  if (found >= asked) return;
  tTextRow* at = summaryStart ? summaryStart : (UNT ? UNT : Rows.Last());
  if (!at) return;
  tFinding f;
  f.Code = codes::kMissing;
  f.Text = "Mandatory segment UNS missing before " + at->Tag();
  at->AddFinding(std::move(f));
}

void tMessageValidateStruct::CheckStructure() {
  const tClonedShape& shape = *ClonedMessageDefinition->Shape();
  // Rows that fit nowhere: matching stops at the first and leaves the rest of its section;
  // the first of each run is what is wrong.
  bool stranded = false;
  const tTextRow* last = nullptr;  // the row before, attached
  bool inRun = false;
  for (int i = 0; i < Rows.Count(); ++i) {
    tTextRow* row = Rows[i];
    if (!row->Error.empty() || !row->Segment) continue;
    if (row->ClonedMessageEntry) {
      last = row;
      inRun = false;
      continue;
    }
    // The last row is where matching stops without a summary section (the trailer, or the
    // last row of a message cut off).
    if (i == Rows.Count() - 1 && (row == UNT || IdxSummary < 0)) continue;
    if ((i == IdxDetail || i == IdxSummary) && row->fTag == "UNS") continue;  // section controls separate the sections
    if (inRun) continue;
    inRun = true;
    stranded = true;
    tFinding f;
    const std::string tag = row->Segment->Tag();
    const tClonedMessageEntry* at = last ? last->ClonedMessageEntry : nullptr;
    if (at && at->ME && at->ME->Segment == row->Segment && at->MaxLoop >= at->ME->Max) {
      f.Code = codes::kTooManyRepetitions;
      f.Text = "Segment " + tag + " repeated more than " + std::to_string(at->ME->Max) + " times";
    } else {
      for (const tClonedMessageEntry* g = at ? at->Parent : nullptr; g; g = g->Parent) {
        if (!g->ME || !g->ME->IsGroup()) continue;
        const auto first = g->ME->Childs().front();
        if (first && first->Segment == row->Segment && g->MaxLoop >= g->ME->Max) {
          f.Code = codes::kTooManyGroupRepetitions;
          f.Text = "Segment group " + g->ME->Name() + " (" + tag + ") repeated more than " +
                   std::to_string(g->ME->Max) + " times";
          break;
        }
      }
      if (!f.Code) {
        f.Code = codes::kNotSupportedInPosition;
        f.Text = "Segment " + tag + " is out of order or not in the segment table here" +
                 (last ? " (after " + last->Segment->Tag() + ")" : std::string());
      }
    }
    row->AddFinding(std::move(f));
  }
  if (stranded || !fMissing) return;
  for (const tMissing& m : *fMissing) {
    const tClonedShape::tNode& n = shape.Nodes[static_cast<std::size_t>(m.Node)];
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
// "Counter record type NNN". A transmission runs from the record after the trailer before.
void tMessageValidateStruct::CheckRecordCounts() {
  static constexpr std::string_view kCounter = "Counter record type ";
  std::unordered_map<std::string, int> counted;  // by record type, in this transmission
  for (tTextRow* row : Rows) {
    ++counted[row->fTag];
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
  const bool count = ic && (ic->Rules.Envelope || ic->Rules.Classic);
  PrepareMatching(structure);
  if (!Rows.Empty()) {
    if (ic && ic->IsVDA)
      MatchRecords(*ic);
    else
      MatchSections(structure, count);
  }
  if (structure) CheckStructure();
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
  tTextRow* cursor = Rows.First();
  Match(ListPos(ClonedMessageDefinition->GetHeader()), cursor, nullptr);
  if (ic.Rules.Envelope && !ic.Rules.Classic) CheckRecordCounts();
}

void tMessageValidateStruct::MatchSections(bool structure, bool countSegments) {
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
  tTextRow* summaryStart = nullptr;
  if (IdxDetail == -1) IdxDetail = cursor ? cursor->MessageIdx : Rows.Count();

  cursor = IdxDetail >= 0 ? RowAt(IdxDetail) : Rows.First();
  stop = IdxSummary >= 0 ? RowAt(IdxSummary + 1) : Rows.Last();
  if (cursor) Match(ListPos(tree.GetDetail()), cursor, stop);

  if (IdxSummary >= 0) {
    cursor = RowAt(IdxSummary + 1);
    if (cursor) Match(ListPos(tree.GetSummary()), cursor, nullptr);
  } else if (structure && cursor && cursor != stop) {
    // No section control, which is conditional in many messages: the summary follows
    // where the detail ends.
    summaryStart = cursor;
    Match(ListPos(tree.GetSummary()), cursor, stop);
  }
  if (structure && UNT) CheckSectionControl(summaryStart);  // a message cut off lacks more than that
  if (countSegments) CheckSegmentCount();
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
  for (tTextRow* row : Rows) {
    row->Error.clear();
    row->Findings.clear();
    row->Segment = nullptr;
    row->ClonedMessageEntry = nullptr;
    row->VisInfo.Loops.clear();
    row->VisInfo.Indent = -1;
    row->VisInfo.Cardinality = carUnknown;
  }
  for (const auto& g : Groups) {
    g->Valid = true;
    for (const auto& m : g->Messages) {
      m->Valid = true;
      m->Unchecked = false;
      m->Error.clear();
      m->Findings.clear();
      m->Release = nullptr;
      m->ClonedMessageDefinition->ClearData();
    }
  }
}

namespace {

// Segments by tag: a few tags make up most rows, the last look-ups answer again.
class tSegmentCache {
 public:
  const edifact::tSegmentDefinition* Get(const edifact::tSegmentDirectory& directory, const std::string& tagText) {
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

// What finding releases, definitions and segments keeps from one message to the next:
// messages in a row mostly share their header and type, the last look-ups answer again.
struct tInterchange::tLookups {
  std::string VDARecord;  // the record type a VDA file begins with
  std::string Version, ReleaseText, Agency, Type;
  bool Looked = false;
  edifact::tReleaseMatch Match;
  const edifact::tRelease* DirectoryOf = nullptr;
  const edifact::tMessageDefinition* Definition = nullptr;
  tSegmentCache Segments;
};

void tInterchange::FindReleasesAndSegments() {
  tLookups lookups;
  if (IsVDA && !Groups.Empty() && !(*Groups[0]).Messages.Empty() && !(*Groups[0]).Messages[0]->Rows.Empty()) {
    const std::string& first = (*Groups[0]).Messages[0]->Rows.First()->Text;
    lookups.VDARecord = first.substr(0, utf8::Advance(first, 0, 3));
  }
  for (const auto& g : Groups) {
    for (const auto& m : g->Messages) {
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

void tInterchange::FindRelease(tMessage& m, tLookups& lookups, std::string& msgType, std::string& association) {
  const edifact::tReleases& releases = EDIFACT->Releases;
  if (IsVDA) {
    m.Release = releases.LookupVDA(lookups.VDARecord, msgType);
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
  for (tTextRow* row : Rows) {
    if (row->Segment || !row->Error.empty()) continue;
    // The rows of a message in a release we do not have: only the service segments are ours.
    const bool unchecked = InMessage(*row) && row->MessageBase->Unchecked;
    const edifact::tSegmentDefinition* sd = nullptr;
    if (row->fTag == "UNA" && !(base && base->SegmentDirectory.GetSegmentByTag("UNA"))) {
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
  struct tRestore {
    int& Version;
    int Parsed;
    ~tRestore() { Version = Parsed; }
  } restore{SyntaxVersion, SyntaxVersion};
  SyntaxVersion = fSyntaxVersionAtRows;
  std::string identifier;
  for (tTextRow* row : Rows) {
    if (row->fTag == "UNB") ReadSyntaxIdentifier(row->Text, *UNA, identifier, SyntaxVersion);
    if (!row->Segment) continue;
    // A message of another agency or association: its header's codes are not ours either.
    if (row->MessageBase && row->MessageBase->Unchecked && InMessage(*row)) continue;
    if (row->HasClonedSegmentDefinition()) {
      row->ClonedSegmentDefinition()->Validate();
      continue;
    }
    // A few segments make most rows: their copies are found in a small table first.
    auto& slot = recent[(reinterpret_cast<std::uintptr_t>(row->Segment) >> 4) % recent.size()];
    if (slot.first != row->Segment) {
      auto& copy = fSharedSegments[row->Segment];
      if (!copy) {
        copy = std::make_unique<tClonedSegmentDefinition>(row->Segment, row);
        copy->WithLookupText = false;  // nobody looks at these values
      }
      slot = {row->Segment, copy.get()};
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
  for (tTextRow* row : Rows) {
    if (row->fTag == "UNB") {
      int version = 0;
      ReadSyntaxIdentifier(row->Text, una, identifier, version);
      repertoire = repertoireOf(identifier);
    }
    if (!repertoire->Checked || row->fTag == "UNA") continue;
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
  const int last = Rows.Empty() ? -1 : Rows.Last()->InterchangeIdx;
  envelope.Finish(last);
  tFindings findings = std::move(envelope.Findings);
  if (tFinding layout = LayoutFinding(LayoutSkipped, last); layout.Code && !Rules.Classic)
    findings.push_back(std::move(layout));
  if (tFinding controls = ControlFinding(LayoutSkipped, last); controls.Code && !Rules.Classic)
    findings.push_back(std::move(controls));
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
  AddEnvelopeFindings(EnvelopeFindings());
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
  if (row.ClonedMessageEntry && nodeLines[row.ClonedMessageEntry].insert(row.Error).second)
    AppendLine(row.Error, row.ClonedMessageEntry->Error);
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
  for (tTextRow* row : Rows) {
    const bool inMessage = InMessage(*row);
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
  for (const auto& g : Groups)
    for (const auto& m : g->Messages) {
      for (tFinding& f : m->Findings) {
        if (f.Row >= 0 && m->UNH && f.Row == m->UNH->InterchangeIdx) CompletePosition(f, "UNH", 1);
        if (f.IsError()) m->Valid = false;
      }
      if (!m->Valid) {
        g->Valid = false;
        Valid = false;
      }
    }
  for (const tFinding& f : Findings)
    if (f.IsError()) Valid = false;
}

void tInterchange::Validate() {
  ResetValidation();
  if (!EDIFACT) return;
  FindReleasesAndSegments();
  FindServiceSegments();
  SegmentsFound = Valid;
  for (const auto& g : Groups)
    for (const auto& m : g->Messages) {
      m->Validate();
      if (!TreeHeld(*m)) DropTree(*m);
    }
  CheckValues();
  // A window sees a part of the file: its caller checks the envelope of the whole.
  if (Rules.Envelope && !OnWindow && CheckWholeEnvelope) CheckEnvelope();
  if (Rules.Envelope && !Rules.Classic) {
    CheckRepertoire();
    CheckControlCharacters();
  }
  CollectFindings();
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
