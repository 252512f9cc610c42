/*
 * Turns parsed messages into compact digests that outlive the interchange they came from. Digest
 * gathers a message's matched rows through AddRow into scratch arrays shared by the methods, then
 * Assemble copies these into a digest whose rows refer to its other arrays by offset and index.
 * UNB, UNZ, UNG and UNE rows go the same way into one-row digests, which AddEnvelope and
 * AttachGroups later append to the message digests, rebasing their offsets. TakeEnvelopeFindings
 * adds errors found for the whole file afterwards, and for this needs digests made with
 * KeepRowTags. The slot functions number a segment's values, empty ones included, so that a stored
 * value can be traced back to its element.
 */
#include "folder/message_digest.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

#include "edifact/composite_definition.h"
#include "edifact/element_definition.h"
#include "edifact/message_definition.h"
#include "edifact/segment_definition.h"
#include "message/cloned_message.h"
#include "message/cloned_segment.h"
#include "message/interchange.h"
#include "message/message.h"

namespace velmora::folder {

// Works out the layout at the first request for sd and keeps it. A simple element, a composite of
// three components and another simple element give First 0, 1, 4 and Count 5. References handed
// out stay valid when later calls add layouts, because an unordered_map does not move its
// elements. sd must not be null.
const tSlotLayout::tSlots& tSlotLayout::Of(const edifact::tSegmentDefinition* sd) {
  auto [it, added] = fLayouts.try_emplace(sd);
  if (added) {
    tSlots& s = it->second;
    for (std::size_t e = 0; e < sd->Entries.size(); ++e) {
      const edifact::tSegmentEntry& se = sd->Entries[e];
      s.First.push_back(s.Count);
      const std::size_t n = se.Composite ? se.Composite->Components.size() : 1;
      for (std::size_t c = 0; c < n; ++c)
        s.Owner.push_back({static_cast<std::uint16_t>(e), se.Composite ? static_cast<std::uint16_t>(c) : kNoComponent});
      s.Count += static_cast<std::uint32_t>(n);
    }
  }
  return it->second;
}

// s must be below slots.Count, and slots must be the layout of this same sd. The pointer leads
// into the definition itself, so callers can tell components apart by address.
const edifact::tCompositeElement* tSlotLayout::ComponentOf(const edifact::tSegmentDefinition* sd, const tSlots& slots,
                                                           std::uint32_t s) {
  const tSlot& o = slots.Owner[s];
  return o.Component == kNoComponent ? nullptr : &sd->Entries[o.Entry].Composite->Components[o.Component];
}

void ForQualifiedValues(
    tSlotLayout& layout, const edifact::tSegmentDefinition* sd, const tDigestValues& values,
    const edifact::tCompositeDefinition* cd, const edifact::tCompositeElement* selector,
    const std::function<void(const edifact::tCompositeElement*, const std::string&, const tDigestValue&)>& put) {
  // The slots in values are only meaningful against the layout of the segment they were stored
  // for, so sd must be that segment's definition.
  const tSlotLayout::tSlots& slots = layout.Of(sd);
  std::string qualifier;
  // The values of one composite entry after the other.
  for (auto a = values.begin(), end = values.end(); a != end;) {
    const std::uint16_t entry = slots.Owner[a->Slot].Entry;
    auto z = a;
    while (z != end && slots.Owner[z->Slot].Entry == entry) ++z;
    if (sd->Entries[entry].Composite != cd) {
      a = z;
      continue;
    }
    // Cleared for each run, so that a composite without a selector value does not inherit the
    // qualifier of the one before it.
    qualifier.clear();
    // The selector is looked for in a pass of its own because it may stand after the values it
    // qualifies. In C212, 7143 follows 7140: with "123" and "EN" and 7143 as selector, the second
    // pass calls put(7140, "EN", "123").
    for (auto i = a; i != z; ++i)
      if (tSlotLayout::ComponentOf(sd, slots, i->Slot) == selector) qualifier.assign(i->Text);
    if (!qualifier.empty())
      for (auto i = a; i != z; ++i) {
        const edifact::tCompositeElement* ce = tSlotLayout::ComponentOf(sd, slots, i->Slot);
        if (ce != selector) put(ce, qualifier, *i);
      }
    a = z;
  }
}

// Defined here and not in the header, where tClonedSegmentDefinition is only declared: destroying
// the unique_ptrs in fValues needs the complete type.
tMessageDigester::tMessageDigester() = default;
tMessageDigester::~tMessageDigester() = default;

// Gives the segment's place in fSegments, adding it when it is new. kNoSegment (0xFFFF) is
// reserved as the mark for none, so at most 65535 segments get an index; a row beyond that is kept
// without a segment and without values.
std::uint16_t tMessageDigester::SegmentIndex(const edifact::tSegmentDefinition* sd) {
  if (!sd) return tDigestRow::kNoSegment;
  const auto it = std::find(fSegments.begin(), fSegments.end(), sd);
  if (it != fSegments.end()) return static_cast<std::uint16_t>(it - fSegments.begin());
  if (fSegments.size() >= tDigestRow::kNoSegment) return tDigestRow::kNoSegment;
  fSegments.push_back(sd);
  return static_cast<std::uint16_t>(fSegments.size() - 1);
}

namespace {

// Whether a row's selection (its first value) is a coded qualifier: the segment's first data
// element, or the first component of its first composite, has code lists.
bool CodedSelection(const message::tTextRow& row) {
  if (!row.Segment || row.Segment->Entries.empty()) return false;
  const edifact::tSegmentEntry& first = row.Segment->Entries.front();
  const edifact::tElementDefinition* e =
      first.Composite ? (first.Composite->Components.empty() ? nullptr : first.Composite->Components.front().Element)
                      : first.Element;
  return e && e->HasCodeLists();
}

}  // namespace

std::string tMessageDigester::TableSelector(const message::tTextRow& row) {
  const edifact::tMessageEntry* me = row.ClonedMessageEntry ? row.ClonedMessageEntry->ME : nullptr;
  if (!me) return {};
  const edifact::tMessageEntry* group = me->Parent();
  // The entry directly after its group in index order is the group's first segment, whose row
  // begins an iteration.
  const bool trigger = group && me->Index == group->Index + 1;
  std::string own = (trigger || me->Max > 1) && CodedSelection(row) ? row.VisInfo.Selection.str() : std::string();
  if (trigger) {
    // The group's iteration begins: the rows after it in the iteration take its qualifier.
    auto it = std::find_if(fTriggers.begin(), fTriggers.end(), [group](const auto& t) { return t.first == group; });
    if (it == fTriggers.end()) it = fTriggers.emplace(fTriggers.end(), group, std::string());
    // Overwritten even when own is empty, so that an iteration without a coded qualifier does not
    // keep the one of the iteration before.
    it->second = own;
  }
  std::string selector;
  // A trigger row starts at the group's parent, since its own qualifier is added at the end and
  // would otherwise appear twice. Walking outwards and inserting in front puts the outermost group
  // first: a row in a contact group "IC" inside a party group "MS" gets "MS,IC".
  for (const edifact::tMessageEntry* g = trigger ? group->Parent() : group; g; g = g->Parent()) {
    const auto it = std::find_if(fTriggers.begin(), fTriggers.end(), [g](const auto& t) { return t.first == g; });
    if (it == fTriggers.end() || it->second.empty()) continue;
    selector.insert(0, selector.empty() ? it->second : it->second + ",");
  }
  if (!own.empty()) selector += (selector.empty() ? "" : ",") + own;
  return selector;
}

// The copy is shared by the rows of one segment definition and refilled on each call, so its texts
// must be used or copied before the next call for the same segment.
const message::tClonedSegmentDefinition* tMessageDigester::ValuesOf(message::tTextRow* row) {
  auto& copy = fValues[row->Segment];
  if (!copy) {
    copy = std::make_unique<message::tClonedSegmentDefinition>(row->Segment, row);
    copy->WithLookupText = false;
  }
  copy->MessageRow = row;
  copy->FillValues();
  return copy.get();
}

void tMessageDigester::AddRow(message::tTextRow* row) {
  // This reference holds only as long as fRows does not grow, so nothing called below may add a
  // row.
  tDigestRow& r = fRows.emplace_back();
  const std::string selector = TableSelector(*row);
  r.SelectorStart = static_cast<std::uint32_t>(fText.size());
  r.SelectorLength = static_cast<std::uint32_t>(selector.size());
  fText += selector;
  r.MEIndex = row->ME_Index(true);
  const auto& loops = row->VisInfo.Loops;
  r.Loop = loops.empty() ? 1 : loops[loops.size() - 1];
  r.FirstValue = static_cast<std::uint32_t>(fValueList.size());
  r.Segment = SegmentIndex(row->Segment);
  // FirstValue and the selector are already set by now, so the row stays readable, with no values.
  if (r.Segment == tDigestRow::kNoSegment) return;
  const message::tClonedSegmentDefinition* copy = ValuesOf(row);
  std::uint32_t slot = 0, count = 0;
  // A VDA field is padded with blanks to its columns: its value is what stands between them.
  const bool vda = row->Interchange && row->Interchange->IsVDA;
  auto add = [&](std::string_view text) {
    if (vda) {
      const std::size_t a = text.find_first_not_of(' ');
      // For "  AB " the first non-blank is at 2 and the last at 3, which gives substr(2, 2), "AB".
      // A field of blanks alone becomes empty and is not stored.
      text = a == std::string_view::npos ? std::string_view() : text.substr(a, text.find_last_not_of(' ') - a + 1);
    }
    // ValueCount has 16 bits, so no more than 65535 values are stored. "AB" in slot 1 takes four
    // bytes: 1, 2, 'A', 'B'.
    if (!text.empty() && count < 0xFFFF) {
      AppendNumber(fValueList, slot);
      AppendLengthPrefixed(fValueList, text);
      ++count;
    }
    // Advances for empty values too, which keeps the numbers in step with tSlotLayout and
    // ElementValue.
    ++slot;
  };
  for (const message::tClonedSegmentEntry& e : copy->Entries) {
    if (e.ClonedComposite) {
      for (const auto& c : e.ClonedComposite->Elements) add(c->Text);
    } else if (e.ClonedElement) {
      add(e.ClonedElement->Text);
    }
  }
  r.ValueCount = static_cast<std::uint16_t>(count);
}

void tMessageDigester::TakeEnvelope(const message::tInterchange& ic) {
  // Each envelope row becomes a digest of its own with one row at offset 0, the form AppendRowOf
  // expects. The scratch is wiped on the way.
  auto one = [this](message::tTextRow* row) {
    ClearScratch();
    AddRow(row);
    return Assemble();
  };
  if (ic.UNB) fUNB = one(ic.UNB);
  if (ic.UNZ) fUNZ = one(ic.UNZ);
}

void tMessageDigester::TakeEnvelopeOf(const tMessageDigester& other) {
  // Copies in depth, so both digesters can be used and destroyed independently. Where the other
  // took none, the one held here is dropped.
  auto copy = [](const std::unique_ptr<tMessageDigest>& from) {
    return from ? std::make_unique<tMessageDigest>(*from) : nullptr;
  };
  fUNB = copy(other.fUNB);
  fUNZ = copy(other.fUNZ);
}

namespace {

// f at row (its position as given) becomes d's first error when it comes before it.
void ConsiderFirstError(tMessageDigest& d, const message::tFinding& f, std::int32_t row, const std::string& position) {
  // The raw text is part of the key and so is kept in FirstErrorText, apart from FirstError, which
  // has the position in front. On an equal key the error already held stays.
  const auto key = std::tie(row, f.ElementPos, f.ComponentPos, f.Code, f.Text);
  if (!d.FirstError.empty() && !(key < std::tie(d.FirstErrorRow, d.FirstErrorElement, d.FirstErrorComponent,
                                                d.FirstErrorCode, d.FirstErrorText)))
    return;
  d.FirstErrorRow = row;
  d.FirstErrorElement = f.ElementPos;
  d.FirstErrorComponent = f.ComponentPos;
  d.FirstErrorCode = f.Code;
  d.FirstErrorText = f.Text;
  d.FirstError = position.empty() ? f.Text : position + ": " + f.Text;
}

}  // namespace

void TakeEnvelopeFindings(const std::vector<message::tFinding>& findings,
                          std::vector<std::unique_ptr<tMessageDigest>>& digests) {
  for (const message::tFinding& f : findings) {
    // A finding without a row cannot be assigned to a message here.
    if (f.Severity != message::tSeverity::Error || f.Row < 0) continue;
    // The message whose rows hold the finding's row.
    const auto it = std::upper_bound(digests.begin(), digests.end(), f.Row,
                                     [](std::int32_t row, const auto& d) { return row < d->FirstRow; });
    if (it == digests.begin()) continue;
    tMessageDigest& d = **(it - 1);
    if (f.Row > d.LastRow) continue;
    // Only a row of the message's own (an envelope segment may stand between its rows).
    const auto at = std::lower_bound(d.RowIndices.begin(), d.RowIndices.end(), f.Row);
    // RowIndices is filled only under KeepRowTags; without it the search finds nothing and the
    // finding is passed over.
    if (at == d.RowIndices.end() || *at != f.Row) continue;
    d.Valid = false;
    ++d.Errors;
    // The error is already counted; only the work of building a position for an error that cannot
    // be the first is saved. An equal row goes on, as the place in the segment then decides.
    if (f.Row > d.FirstErrorRow) continue;
    // The position as validation completes it: "TAG[n]" (the n-th row of that tag in the
    // message), then the place in the segment.
    std::string position = f.Position;
    const auto k = static_cast<std::size_t>(at - d.RowIndices.begin());
    // The tag of row k lies at 3 * k. With the tags UNH, LIN, LIN and k = 2, n becomes 2, and the
    // position "C212/7140" turns into "LIN[2]/C212/7140". A position that already has a "[" is
    // kept as it is.
    if (position.find('[') == std::string::npos && 3 * k + 3 <= d.RowTags.size()) {
      std::string_view tag = std::string_view(d.RowTags).substr(3 * k, 3);
      int n = 0;
      for (std::size_t j = 0; j <= k; ++j) n += std::string_view(d.RowTags).substr(3 * j, 3) == tag;
      while (!tag.empty() && tag.back() == ' ') tag.remove_suffix(1);
      position = std::string(tag) + "[" + std::to_string(n) + "]" + (position.empty() ? "" : "/" + position);
    }
    ConsiderFirstError(d, f, f.Row, position);
  }
}

// Empties the arrays but generally keeps their memory for the next digest. fTriggers is not
// touched here: it belongs to a whole message, and Digest clears it.
void tMessageDigester::ClearScratch() {
  fRows.clear();
  fValueList.clear();
  fSegments.clear();
  fNodeRows.clear();
  fNodes.clear();
  fText.clear();
}

void tMessageDigester::ForgetEnvelope() {
  fUNB.reset();
  fUNZ.reset();
}

namespace {

// Appends the one row of e to d, with its values, selector and segment; index: where it is.
void AppendRowOf(tMessageDigest& d, const tMessageDigest* e, int& index) {
  // index keeps its -1 when there is no row to append.
  if (!e || e->Rows.empty()) return;
  tDigestRow r = e->Rows.front();
  // The offsets are moved before the texts are appended below, while the sizes still say where the
  // new data will begin: with 500 bytes in d.Values, FirstValue 0 becomes 500.
  r.FirstValue += static_cast<std::uint32_t>(d.Values.size());
  r.SelectorStart += static_cast<std::uint32_t>(d.Text.size());
  if (r.Segment != tDigestRow::kNoSegment) {
    // The index in e means nothing in d, so the segment is looked up in d by its address and added
    // if new.
    const edifact::tSegmentDefinition* sd = e->Segments[r.Segment];
    const auto it = std::find(d.Segments.begin(), d.Segments.end(), sd);
    if (it != d.Segments.end()) {
      r.Segment = static_cast<std::uint16_t>(it - d.Segments.begin());
    } else if (d.Segments.size() < tDigestRow::kNoSegment) {
      r.Segment = static_cast<std::uint16_t>(d.Segments.size());
      d.Segments.push_back(sd);
    } else {
      r.Segment = tDigestRow::kNoSegment;
    }
  }
  d.Values += e->Values;
  d.Text += e->Text;
  index = static_cast<int>(d.Rows.size());
  d.Rows.push_back(r);
}

// Room in d's arrays for the rows of es, so that appending them does not double the arrays
// (which were made to measure).
void ReserveFor(tMessageDigest& d, std::initializer_list<const tMessageDigest*> es) {
  std::size_t rows = d.Rows.size(), values = d.Values.size(), text = d.Text.size();
  for (const tMessageDigest* e : es)
    if (e) {
      rows += e->Rows.size();
      values += e->Values.size();
      text += e->Text.size();
    }
  d.Rows.reserve(rows);
  d.Segments.reserve(d.Segments.size() + es.size());
  auto grow = [](std::string& s, std::size_t n) {
    if (n <= s.capacity()) return;
    // Copying into a fresh string avoids growing s itself, where a library may round the request
    // up to twice the old capacity.
    std::string bigger;
    bigger.reserve(n);
    bigger = s;
    s.swap(bigger);
  };
  grow(d.Values, values);
  grow(d.Text, text);
}

}  // namespace

// Each call appends the rows again, so it is meant to be made once for a digest. The envelope rows
// go behind the message's, so MessageRows stays right, and they belong to no node.
void tMessageDigester::AddEnvelope(tMessageDigest& d) const {
  ReserveFor(d, {fUNB.get(), fUNZ.get()});
  AppendRowOf(d, fUNB.get(), d.UNB);
  AppendRowOf(d, fUNZ.get(), d.UNZ);
  if (d.UNB >= 0) d.InterchangeRef = d.ElementValue(d.Rows[static_cast<std::size_t>(d.UNB)], 20);
}

void tMessageDigester::TakeGroupRows(const message::tInterchange& ic, std::vector<tGroupRow>& into) {
  for (message::tTextRow* row : ic.Rows) {
    const bool header = row->TagIs("UNG");
    if (!header && !row->TagIs("UNE")) continue;
    ClearScratch();
    AddRow(row);
    // Rows are added in the order of the interchange; over several calls they must stay ascending
    // by Row, since AttachGroups searches them by halving.
    into.push_back({row->InterchangeIdx, header, Assemble()});
  }
}

void AttachGroups(const std::vector<tGroupRow>& rows, std::vector<std::unique_ptr<tMessageDigest>>& digests) {
  if (rows.empty()) return;
  for (auto& dp : digests) {
    tMessageDigest& d = *dp;
    if (d.FirstRow < 0) continue;
    // The group row before the message, when it opens a group; the one after it, when it closes one.
    const auto after = std::upper_bound(rows.begin(), rows.end(), d.FirstRow,
                                        [](std::int32_t row, const tGroupRow& g) { return row < g.Row; });
    // With UNG at row 1, messages at 2 to 10 and 11 to 20 and UNE at 21, both messages get both
    // rows, because the nearest group row before each is the UNG and the nearest after is the UNE.
    // A message standing after that UNE finds a trailer before it and so gets no header.
    const tMessageDigest* ung = after != rows.begin() && (after - 1)->Header ? (after - 1)->Digest.get() : nullptr;
    const auto next = std::upper_bound(rows.begin(), rows.end(), d.LastRow,
                                       [](std::int32_t row, const tGroupRow& g) { return row < g.Row; });
    const tMessageDigest* une = next != rows.end() && !next->Header ? next->Digest.get() : nullptr;
    if (!ung && !une) continue;
    ReserveFor(d, {ung, une});
    AppendRowOf(d, ung, d.UNG);
    AppendRowOf(d, une, d.UNE);
  }
}

// Counts slots as AddRow does, passing over a whole composite at once. The first simple element
// with the number decides, even when it has no value. The view points into Values and is lost when
// that string grows.
std::string_view tMessageDigest::ElementValue(const tDigestRow& r, int no) const {
  const edifact::tSegmentDefinition* sd = SegmentOf(r);
  if (!sd) return {};
  std::uint32_t slot = 0;
  for (const edifact::tSegmentEntry& se : sd->Entries) {
    if (se.Composite) {
      slot += static_cast<std::uint32_t>(se.Composite->Components.size());
      continue;
    }
    if (se.Element && se.Element->No() == no) {
      for (const tDigestValue& v : ValuesOf(r))
        if (v.Slot == slot) return v.Text;
      return {};
    }
    ++slot;
  }
  return {};
}

namespace {

// The verdict of message m and its errors: those of its rows and of the message itself; the
// first is the first in row order (the message's own before its rows' at the same row).
void TakeVerdict(const message::tMessage& m, tMessageDigest& d) {
  d.Valid = m.Valid;
  d.Errors = 0;
  auto consider = [&](const message::tFinding& f, int row) {
    if (f.Severity != message::tSeverity::Error) return;
    ++d.Errors;
    ConsiderFirstError(d, f, row, f.Position);
  };
  // A finding without a row sorts last, so an error that names a row is reported as the first
  // before it.
  for (const message::tFinding& f : m.Findings) consider(f, f.Row < 0 ? INT32_MAX : f.Row);
  for (const message::tTextRow* row : m.Rows)
    for (const message::tFinding& f : row->Findings) consider(f, row->InterchangeIdx);
  if (!m.Rows.Empty()) {
    d.FirstRow = m.Rows.First()->InterchangeIdx;
    d.LastRow = m.Rows.Last()->InterchangeIdx;
  }
  if (m.UNH) d.Header = m.UNH->Text;
  if (d.Description.empty()) {
    for (const message::tFinding& f : m.Findings)
      if (f.Code == message::codes::kReleaseUnknown || f.Code == message::codes::kMessageUnknown ||
          f.Code == message::codes::kHeaderMissing) {
        d.Unrecognised = f.Text;
        break;
      }
    if (d.Unrecognised.empty()) d.Unrecognised = m.UNH ? "message type or release not found" : "no message header";
  }
}

void TakeRowTags(const message::tMessage& m, tMessageDigest& d) {
  d.RowTags.reserve(3 * static_cast<std::size_t>(m.Rows.Count()));
  d.RowIndices.reserve(static_cast<std::size_t>(m.Rows.Count()));
  for (const message::tTextRow* row : m.Rows) {
    d.RowIndices.push_back(row->InterchangeIdx);
    const std::string_view tag = row->fTag;
    d.RowTags.append(tag.substr(0, 3));
    // Padding to three characters keeps each tag at a fixed place. The min stops the subtraction
    // from wrapping round for tags longer than three.
    d.RowTags.append(3 - std::min<std::size_t>(tag.size(), 3), ' ');
  }
}

}  // namespace

std::unique_ptr<tMessageDigest> tMessageDigester::Digest(const message::tMessage& m) {
  ClearScratch();
  fTriggers.clear();

  // The rows of the nodes that have a segment entry, in the message's row order.
  const std::size_t count = static_cast<std::size_t>(m.Rows.Count());
  // fIndex goes from a row's place in the message to its place in fRows: -1 means not wanted, the
  // first pass marks wanted rows with 0, the second puts in the real index. If only rows 0 and 2
  // of three are matched, it ends as 0, -1, 1.
  fIndex.assign(count, -1);
  // A section control (UNS) only separates the sections: it is structure, not data.
  static const int uns = edifact::tSegmentDefinition::StrToTag("UNS");
  auto counts = [](const message::tClonedMessageEntry* node) {
    return node->ME && node->ME->Segment && node->ME->Segment->TagInt() != uns && !node->MessageRows.Empty();
  };
  // MessageIdx is used to index fIndex, so rows outside the range are left out. Both passes over
  // the nodes use the same two tests; if they differed, a -1 could end up in fNodeRows as a huge
  // index.
  auto inMessage = [count](const message::tTextRow* row) {
    return row->MessageIdx >= 0 && static_cast<std::size_t>(row->MessageIdx) < count;
  };
  const auto& made = m.ClonedMessageDefinition->Made();
  for (const auto& node : made) {
    if (!counts(node.get())) continue;
    for (const message::tTextRow* row : node->MessageRows)
      if (inMessage(row)) fIndex[static_cast<std::size_t>(row->MessageIdx)] = 0;
  }
  // Nodes come in the order matching made them, so rows are added by message position instead:
  // TableSelector needs a group's first row before the rows that take its qualifier.
  for (std::size_t i = 0; i < count; ++i) {
    if (fIndex[i] < 0) continue;
    fIndex[i] = static_cast<std::int32_t>(fRows.size());
    AddRow(m.Rows[static_cast<int>(i)]);
  }
  const std::size_t messageRows = fRows.size();
  for (const auto& node : made) {
    if (!counts(node.get())) continue;
    tDigestNode& n = fNodes.emplace_back();
    n.ME = node->ME;
    n.PerLoop = node->TextRowsPerLoop.MaxChildCount();
    n.FirstRow = static_cast<std::uint32_t>(fNodeRows.size());
    for (const message::tTextRow* row : node->MessageRows)
      if (inMessage(row))
        fNodeRows.push_back(static_cast<std::uint32_t>(fIndex[static_cast<std::size_t>(row->MessageIdx)]));
    n.RowCount = static_cast<std::uint32_t>(fNodeRows.size()) - n.FirstRow;
  }
  auto d = Assemble();
  d->Description = m.Description();
  d->Release = m.Release;
  d->Definition = m.ClonedMessageDefinition->MessageDefinition;
  d->IsVDA = m.Interchange && m.Interchange->IsVDA;
  d->MessageRows = messageRows;
  d->Index = m.MsgIndex + 1;
  if (m.UNH && m.UNH->Segment) {
    // Read from the header itself: a message of no known type has no rows in the digest.
    for (const message::tClonedSegmentEntry& e : ValuesOf(m.UNH)->Entries)
      if (e.ClonedElement && e.ClonedElement->Element && e.ClonedElement->Element->No() == 62) {
        // Copied out of the working copy, which the next header overwrites.
        d->MessageRef = e.ClonedElement->Text;
        break;
      }
  }
  // Has to come after Description is set, since an empty one makes TakeVerdict look for the reason
  // the message was not recognised.
  TakeVerdict(m, *d);
  if (KeepRowTags) TakeRowTags(m, *d);
  return d;
}

// Copies the scratch and leaves it filled, so ClearScratch must run before the next rows are
// gathered. Offsets and indices stay right because the arrays are taken over whole.
std::unique_ptr<tMessageDigest> tMessageDigester::Assemble() {
  auto d = std::make_unique<tMessageDigest>();
  d->Rows.assign(fRows.begin(), fRows.end());
  d->Values.assign(fValueList);
  d->Segments.assign(fSegments.begin(), fSegments.end());
  d->NodeRows.assign(fNodeRows.begin(), fNodeRows.end());
  d->Nodes.assign(fNodes.begin(), fNodes.end());
  d->Text.assign(fText);
  return d;
}

}  // namespace velmora::folder
