// Validation of a parsed interchange: releases and message definitions, the segments of the
// rows, matching against the segment tables, segment counts, element values, and the
// collection of every finding.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <unordered_map>

#include "edifact/edifact.h"
#include "message/cloned_segment.h"
#include "message/error_text.h"
#include "message/interchange.h"
#include "message/utf8_scan.h"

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
  // Another iteration only starts when the last one consumed a row.
  int previous = -1;
  for (int i = 0; i < s.Max && cursor; ++i) {
    if (cursor->MessageIdx <= previous) break;
    previous = cursor->MessageIdx;
    ++fLoop[node];
    for (int child : s.Childs) {
      if (!cursor || cursor == stop) break;
      // A subtree without the cursor's segment takes no row; its counters are reset below.
      if (!shape.Reaches(child, fSegmentNumbers[cursor->MessageIdx])) continue;
      Match(child, cursor, stop);
    }
    for (int child : s.Childs) fLoop[child] = 0;
    if (cursor && cursor->MessageIdx == previous) break;
  }
}

void tMessageValidateStruct::CheckSegmentCount() {
  if (!UNT) return;
  const tUNA& una = UNAOf(UNT);
  std::string value;
  una.NextElement(una.NextElement(UNT->Text, value), value);
  int stated = 0;
  if (!TryStrToInt(value, stated)) {
    AppendMessage("Number of segments not correct!", UNT->Error);
  } else if (stated != Rows.Count()) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "Number of Segments is wrong: %d instead of %d", Rows.Count(), stated);
    AppendMessage(buf, UNT->Error);
  }
}

void tMessageValidateStruct::Validate() {
  for (int i = 0; i < Rows.Count(); ++i) {
    tTextRow* row = Rows[i];
    row->VisInfo.Loops.clear();
    row->VisInfo.Cardinality = carMaster;
    row->MessageIdx = i;
    row->ClonedMessageEntry = nullptr;
  }
  tClonedMessageDefinition& tree = *ClonedMessageDefinition;
  const tInterchange* ic = Rows.Empty() ? nullptr : Rows.First()->Interchange;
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
  auto pos = [](const tClonedMessageEntry* n) { return n ? n->ListIndex : -1; };

  if (!Rows.Empty()) {
    tTextRow* cursor = Rows.First();
    if (ic && ic->IsVDA) {
      IdxDetail = IdxSummary = -1;
      UNH = Rows.First();
      UNT = Rows.Last();
      Match(pos(tree.GetHeader()), cursor, nullptr);
    } else {
      // The section positions found while filing; matching may move IdxDetail.
      if (!fSectionsRead) {
        fReadIdxDetail = IdxDetail;
        fSectionsRead = true;
      }
      IdxDetail = fReadIdxDetail;
      const tTextRow* stop = IdxDetail >= 0    ? RowAt(IdxDetail + 1)
                             : IdxSummary >= 0 ? RowAt(IdxSummary + 1)
                                               : Rows.Last();
      Match(pos(tree.GetHeader()), cursor, stop);
      if (IdxDetail == -1) IdxDetail = cursor ? cursor->MessageIdx : Rows.Count();

      cursor = IdxDetail >= 0 ? RowAt(IdxDetail) : Rows.First();
      stop = IdxSummary >= 0 ? RowAt(IdxSummary + 1) : Rows.Last();
      if (cursor) Match(pos(tree.GetDetail()), cursor, stop);

      if (IdxSummary >= 0) {
        cursor = RowAt(IdxSummary + 1);
        if (cursor) Match(pos(tree.GetSummary()), cursor, nullptr);
      }
      CheckSegmentCount();
    }
  }

  fNodes = nullptr;
  fSegmentNumbers = nullptr;

  VisualAnalysis();

  fLoop = nullptr;

  // Every group, section and the root list the rows of their subtree. Nodes without rows of
  // their own have no rows in their subtree either, and need not exist for this.
  const auto& made = tree.Made();
  static thread_local std::vector<std::pair<tClonedMessageEntry*, int>> attached;  // kept for its memory
  attached.clear();
  for (const auto& node : made)
    if (!node->MessageRows.Empty()) attached.emplace_back(node.get(), node->MessageRows.Count());
  for (const auto& [node, count] : attached)
    for (int k = 0; k < count; ++k)
      for (tClonedMessageEntry* a = node->Parent; a; a = a->Parent) a->MessageRows.Add(node->MessageRows[k]);
  Valid = !tree.Empty() && tree.Root()->Error.empty();
}

// ---- the interchange

namespace {

// The message type, version and release of a UNH segment's message identifier (S009).
void MessageIdentifier(const tUNA& una, std::string_view unh, std::string& type, std::string& version,
                       std::string& release) {
  std::string value;
  std::string_view rest = una.NextElement(unh, value);
  rest = una.NextElement(rest, value);
  una.NextElement(rest, value);  // the message identifier
  std::string_view id = value;
  id = una.NextComponent(id, type);
  id = una.NextComponent(id, version);
  una.NextComponent(id, release);
}

}  // namespace

void tInterchange::ReadNamedReleases() const {
  if (IsVDA || !EDIFACT) return;
  std::string lastVersion, lastRelease;
  bool looked = false;
  for (const auto& g : Groups) {
    for (const auto& m : g->Messages) {
      if (!m->UNH) continue;
      std::string type, version, release;
      MessageIdentifier(*UNA, m->UNH->Text, type, version, release);
      if (looked && version == lastVersion && release == lastRelease) continue;
      looked = true;
      EDIFACT->Releases.Lookup(version, release);
      lastVersion = version;
      lastRelease = release;
    }
  }
}

void tInterchange::Validate() {
  Valid = true;
  SegmentsFound = true;
  for (tTextRow* row : Rows) {
    row->Error.clear();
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
      m->Error.clear();
      m->Release = nullptr;
      m->ClonedMessageDefinition->ClearData();
    }
  }
  if (!EDIFACT) return;
  const edifact::tReleases& releases = EDIFACT->Releases;

  // Release, message definition and row segments of every message.
  std::string vdaRecord;
  if (IsVDA && !Groups.Empty() && !(*Groups[0]).Messages.Empty() && !(*Groups[0]).Messages[0]->Rows.Empty()) {
    const std::string& first = (*Groups[0]).Messages[0]->Rows.First()->Text;
    vdaRecord = first.substr(0, utf8::Advance(first, 0, 3));
  }
  std::string lastVersion, lastReleaseText, lastType;
  edifact::tRelease* lastRelease = nullptr;
  // Segments by tag: a few tags make up most rows, the last look-ups answer again.
  struct tTagSlot {
    const edifact::tSegmentDirectory* Directory = nullptr;
    int Tag = -1;
    const edifact::tSegmentDefinition* Segment = nullptr;
  };
  std::array<tTagSlot, 64> tagSlots{};
  auto segmentOf = [&](const edifact::tSegmentDirectory& directory,
                       const std::string& tagText) -> const edifact::tSegmentDefinition* {
    const int tag = edifact::tSegmentDefinition::StrToTag(tagText);
    if (tag < 0 || tagText.size() != 3) return directory.GetSegmentByTag(tagText);
    tTagSlot& slot = tagSlots[static_cast<std::size_t>(tag ^ (tag >> 7) ^ (tag >> 14)) % tagSlots.size()];
    if (slot.Directory != &directory || slot.Tag != tag) {
      slot.Directory = &directory;
      slot.Tag = tag;
      slot.Segment = directory.GetSegment(tag);
    }
    return slot.Segment;
  };
  const edifact::tRelease* lastDirectoryOf = nullptr;
  const edifact::tMessageDefinition* lastDefinition = nullptr;
  bool looked = false;
  for (const auto& g : Groups) {
    for (const auto& m : g->Messages) {
      std::string msgType;
      if (IsVDA) {
        m->Release = releases.LookupVDA(vdaRecord, msgType);
        if (!m->Release) m->Valid = false;
      } else if (m->UNH) {
        std::string version, release;
        MessageIdentifier(*UNA, m->UNH->Text, msgType, version, release);
        // Messages in a row mostly share their header: the last look-ups answer again.
        if (!looked || version != lastVersion || release != lastReleaseText) {
          looked = true;
          lastRelease = releases.Lookup(version, release);
          lastVersion = version;
          lastReleaseText = release;
        }
        m->Release = lastRelease;
        if (!m->Release) {
          m->Valid = false;
          AppendMessage(version + "." + release + " could not be found", m->Error);
        }
      } else {
        m->Valid = false;
        AppendMessage("UNH missing", m->Error);
      }
      if (m->Release) {
        if (m->Release != lastDirectoryOf || msgType != lastType) {
          lastDefinition = m->Release->MessageDirectory.LookupMessageName(msgType);
          lastDirectoryOf = m->Release;
          lastType = msgType;
        }
        if (const auto* md = lastDefinition) {
          auto& shape = fShapes[md];
          if (!shape) shape = std::make_shared<const tClonedShape>(md);
          m->ClonedMessageDefinition->CopyFrom(shape);
        }
        for (tTextRow* row : m->Rows) {
          if (const auto* sd = segmentOf(m->Release->SegmentDirectory, row->fTag)) {
            row->Segment = sd;
            row->VisInfo.Cardinality = carStructure;
          } else {
            AppendMessage("Tag " + row->fTag + " could not be found", row->Error);
            m->Valid = false;
          }
        }
      }
      if (!m->Valid) {
        g->Valid = false;
        Valid = false;
      }
    }
  }

  // Rows outside messages and rows of messages without release: the service directory.
  const edifact::tRelease* base = releases.Base();
  for (tTextRow* row : Rows) {
    if (row->Segment || !row->Error.empty()) continue;
    const edifact::tSegmentDefinition* sd = nullptr;
    if (row->fTag == "UNA" && !(base && base->SegmentDirectory.GetSegmentByTag("UNA"))) {
      continue;  // a service string advice without a definition to check it against
    } else if (utf8::CharCount(row->fTag) < 3) {
      AppendMessage("Tag " + row->fTag + " is not correct", row->Error);
    } else if (base && (sd = base->SegmentDirectory.GetSegmentByTag(row->fTag))) {
      row->Segment = sd;
      row->VisInfo.Cardinality = carStructure;
    } else {
      AppendMessage("Tag " + row->fTag + " could not be found", row->Error);
    }
    if (!row->Error.empty()) Valid = false;
  }

  SegmentsFound = Valid;
  for (const auto& g : Groups)
    for (const auto& m : g->Messages) m->Validate();

  // Rows whose working copy a viewer has asked for get it refilled; every other row is
  // checked on one shared copy per segment definition, so that a large file does not keep a
  // value object per element of every row.
  if (ValueChecks == vcAlways || (ValueChecks == vcWhenSegmentsFound && SegmentsFound)) {
    std::array<std::pair<const edifact::tSegmentDefinition*, tClonedSegmentDefinition*>, 64> recent{};
    for (tTextRow* row : Rows) {
      if (!row->Segment) continue;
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

  // Every row error is charged to its node, its message, the message's root and section.
  for (tTextRow* row : Rows) {
    if (row->Error.empty() || !row->MessageBase) continue;
    tMessageBase* m = row->MessageBase;
    if (row->ClonedMessageEntry) AppendMessage(row->Error, row->ClonedMessageEntry->Error);
    m->Valid = false;
    const std::string line =
        std::to_string(row->InterchangeIdx) + " " + row->Tag() + ": " + ReplaceLineBreaks(row->Error);
    AppendMessage(line, m->Error);
    const tClonedMessageDefinition& tree = *m->ClonedMessageDefinition;
    if (tClonedMessageEntry* root = tree.Root()) AppendMessage(line, root->Error);
    const int k = row->MessageIdx;
    tClonedMessageEntry* section = k < m->IdxDetail     ? tree.GetHeader()
                                   : k >= m->IdxSummary ? tree.GetSummary()
                                                        : tree.GetDetail();
    if (section) AppendMessage(line, section->Error);
  }
  for (const auto& g : Groups)
    for (const auto& m : g->Messages)
      if (!m->Valid) {
        g->Valid = false;
        Valid = false;
      }
}

}  // namespace velmora::message
