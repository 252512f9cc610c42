/*
 * Turns a working segment copy into a tree of labelled fields, works out pixel positions for it
 * and finds the object under a point. Build runs three steps in order: Fill creates the nodes,
 * Measure gathers the widest tag, name, field and lookup text over the whole tree, and Place
 * stacks the nodes downwards using those shared column widths. The nodes borrow pointers into the
 * copy and read their labels through them on demand, so the copy has to outlive the model.
 */
#include "message/vis_segment.h"

#include <algorithm>

#include "edifact/composite_definition.h"
#include "edifact/element_definition.h"
#include "edifact/segment_definition.h"
#include "message/cloned_segment.h"

namespace velmora::message {

namespace {

// Either the clone or the definition it points to may be null; both cases end in nullptr, which
// the label methods turn into empty strings.
const edifact::tElementDefinition* ElementOf(const tClonedElementDefinition* e) {
  return e ? e->Element : nullptr;
}

const edifact::tCompositeDefinition* CompositeOf(const tClonedCompositeDefinition* c) {
  return c ? c->Composite : nullptr;
}

const edifact::tSegmentDefinition* SegmentOf(const tClonedSegmentDefinition* s) {
  return s ? s->SegmentDefinition : nullptr;
}

}  // namespace

// ---- labels

std::string tVisElement::Tag() const {
  return ElementOf(ClonedElementDefinition) ? ElementOf(ClonedElementDefinition)->NoStr() : std::string();
}
std::string tVisElement::Name() const {
  return ElementOf(ClonedElementDefinition) ? ElementOf(ClonedElementDefinition)->Name() : std::string();
}
std::string tVisElement::Description() const {
  return ElementOf(ClonedElementDefinition) ? ElementOf(ClonedElementDefinition)->Description() : std::string();
}
bool tVisElement::HasDefinition() const {
  return ElementOf(ClonedElementDefinition) != nullptr;
}
bool tVisElement::HasCodeList() const {
  return HasDefinition() && ClonedElementDefinition->Element->HasCodeLists();
}

std::string tVisComposite::Tag() const {
  return CompositeOf(ClonedCompositeDefinition) ? CompositeOf(ClonedCompositeDefinition)->Code() : std::string();
}
std::string tVisComposite::Name() const {
  return CompositeOf(ClonedCompositeDefinition) ? CompositeOf(ClonedCompositeDefinition)->Name() : std::string();
}
std::string tVisComposite::Description() const {
  return CompositeOf(ClonedCompositeDefinition) ? CompositeOf(ClonedCompositeDefinition)->Description() : std::string();
}

// Place starts the first component exactly where the composite's own block ends, so after it has
// run this equals Bounds.
tVisRect tVisComposite::BoundsHeader() const {
  tVisRect r = Bounds;
  if (!Elements.empty()) r.fyy = Elements.front()->Bounds.fy;
  return r;
}

std::string tVisSegment::Tag() const {
  return SegmentOf(ClonedSegmentDefinition) ? SegmentOf(ClonedSegmentDefinition)->Tag() : std::string();
}
std::string tVisSegment::Name() const {
  return SegmentOf(ClonedSegmentDefinition) ? SegmentOf(ClonedSegmentDefinition)->Name() : std::string();
}
std::string tVisSegment::Description() const {
  return SegmentOf(ClonedSegmentDefinition) ? SegmentOf(ClonedSegmentDefinition)->Func() : std::string();
}

// ---- model

void tVisSegment::Clear() {
  // Destroys the nodes, so element and composite pointers taken earlier from AllElements or
  // GetObjectAtPos dangle after this.
  Entries.clear();
  ClonedSegmentDefinition = nullptr;
  PosTag = PosName = PosDescription = Bounds = {};
}

void tVisSegment::Fill(tClonedSegmentDefinition* aSegment) {
  Clear();
  ClonedSegmentDefinition = aSegment;
  if (!aSegment) return;
  for (const tClonedSegmentEntry& e : aSegment->Entries) {
    // An entry with neither a composite nor an element gets no node, so an index into Entries need
    // not match one into aSegment->Entries.
    if (e.ClonedComposite) {
      auto c = std::make_unique<tVisComposite>();
      c->ClonedCompositeDefinition = e.ClonedComposite.get();
      for (const auto& el : e.ClonedComposite->Elements) {
        auto v = std::make_unique<tVisElement>();
        v->ClonedElementDefinition = el.get();
        c->Elements.push_back(std::move(v));
      }
      Entries.push_back(std::move(c));
    } else if (e.ClonedElement) {
      auto v = std::make_unique<tVisElement>();
      v->ClonedElementDefinition = e.ClonedElement.get();
      Entries.push_back(std::move(v));
    }
  }
}

std::vector<tVisElement*> tVisSegment::AllElements() const {
  std::vector<tVisElement*> out;
  for (const auto& e : Entries) {
    if (auto* el = dynamic_cast<tVisElement*>(e.get())) {
      out.push_back(el);
    } else if (auto* c = dynamic_cast<tVisComposite*>(e.get())) {
      for (const auto& comp : c->Elements) out.push_back(comp.get());
    }
  }
  return out;
}

// ---- layout

void tVisLayout::Build(tClonedSegmentDefinition* aSegment, const tVisMeasure& m) {
  Segment.Fill(aSegment);
  // Measure only raises these maxima; without the reset the reused layout would keep the widths of
  // a wider segment built before.
  MaxWidthTag = MaxWidthName = MaxWidthFields = MaxWidthLookups = 0;
  MaxWidth = MaxHeight = 0;
  if (!aSegment) return;
  Measure(m);
  Place(m);
}

void tVisLayout::Measure(const tVisMeasure& m) {
  CodeListSpace = m.TextWidth("Wv", false);
  auto label = [&](const tVisBase& b) {
    MaxWidthTag = std::max(MaxWidthTag, m.TextWidth(b.Tag(), true) + 4);
    MaxWidthName = std::max(MaxWidthName, m.TextWidth(b.Name(), false));
  };
  auto field = [&](tVisElement& e) {
    label(e);
    e.MaxWidthValue = e.MaxWidthLookup = 0;
    // Without a definition the field keeps zero widths, and Place gives it an empty control
    // rectangle.
    if (!e.HasDefinition()) return;
    const edifact::tElementDefinition& d = *e.ClonedElementDefinition->Element;
    const bool codes = d.HasCodeLists();
    // The widest of the current text, Max() letters N and 30 pixels. At 7 pixels a character,
    // Max() 35 gives 35 * 7 + 8 = 253, while Max() 3 gives 29 and the floor of 30 wins. A negative
    // Max() is clamped to 0, since the cast to size_t would otherwise ask for a huge string.
    int w = std::max({m.TextWidth(e.ClonedElementDefinition->Text, false) + (codes ? CodeListSpace + 8 : 8),
                      m.TextWidth(std::string(static_cast<std::size_t>(std::max(d.Max(), 0)), 'N'), false) + 8, 30});
    for (const auto* code : d.CodeLists) {
      w = std::max(w, m.TextWidth(code->Value(), false) + 8);
      e.MaxWidthLookup = std::max(e.MaxWidthLookup, m.TextWidth(code->GetLookupText(), false));
    }
    e.MaxWidthValue = w;
    MaxWidthFields = std::max(MaxWidthFields, w);
    MaxWidthLookups = std::max(MaxWidthLookups, e.MaxWidthLookup);
  };
  label(Segment);
  for (const auto& entry : Segment.Entries) {
    if (auto* el = dynamic_cast<tVisElement*>(entry.get())) {
      field(*el);
    } else if (auto* c = dynamic_cast<tVisComposite*>(entry.get())) {
      label(*c);
      for (const auto& comp : c->Elements) field(*comp);
    }
  }
}

void tVisLayout::Place(const tVisMeasure& m) {
  const int h = m.LineHeight();
  int y = 2;
  auto descriptionHeight = [&](const tVisBase& b, int left, int right) {
    const std::string text = b.Description();
    // An empty description is measured as "W", so the row still reserves the height of that text.
    return m.WrappedHeight(text.empty() ? std::string_view("W") : std::string_view(text), right - left);
  };
  auto place = [&](tVisBase& b, int indent, int descLeft, int descRight) {
    const int x = indent + 5;
    b.PosTag = {x, x + MaxWidthTag, y, y + h};
    b.PosName = {x + MaxWidthTag + 8, x + MaxWidthTag + MaxWidthName + 8, y, y + h};
    b.Bounds = {x, x + MaxWidthTag + MaxWidthName + 18, y, y};
    if (auto* e = dynamic_cast<tVisElement*>(&b)) {
      // Independent of the indent, so all fields line up. The deepest names, at indent 20, end at
      // MaxWidthTag + MaxWidthName + 33, which leaves 8 pixels before the field.
      const int left = MaxWidthTag + MaxWidthName + 41;
      e->PosControl = {left, left + e->MaxWidthValue, y, y + h + 8};
      const int lookup = e->PosControl.fxx + CodeListSpace + 8;
      e->PosLookup = {lookup, lookup + e->MaxWidthLookup, y, y + h + 8};
      b.Bounds.fxx = std::max(b.Bounds.fxx, e->PosLookup.fxx);
    }
    y += h;
    const int dh = descriptionHeight(b, descLeft, descRight);
    b.PosDescription = {descLeft, descRight, y, y + dh};
    // The control is h + 8 high but y has advanced only by h; the minimum of 8 plus 2 keeps the
    // next row at least 2 pixels below it.
    y += std::max(dh, 8) + 2;
    b.Bounds.fyy = y;
    MaxWidth = std::max(MaxWidth, b.Bounds.fxx);
    MaxHeight = std::max(MaxHeight, b.Bounds.fyy);
  };
  const int entryRight = MaxWidthTag + MaxWidthName + 41;
  // The segment's description may run on under the field column; those of the entries stop at
  // entryRight, the left edge of the fields, because the control reaches down beside them.
  place(Segment, 0, MaxWidthTag + 13, MaxWidthTag + MaxWidthName + MaxWidthFields + 41);
  for (const auto& entry : Segment.Entries) {
    place(*entry, 10, MaxWidthTag + 23, entryRight);
    if (auto* c = dynamic_cast<tVisComposite*>(entry.get()))
      for (const auto& comp : c->Elements) place(*comp, 20, MaxWidthTag + 33, entryRight);
  }
}

tVisBase* tVisLayout::GetObjectAtPos(int x, int y) const {
  // Cleared bounds are all zero and Contains includes its edges, so without this test an empty
  // form would report a hit at (0, 0).
  if (!Segment.ClonedSegmentDefinition) return nullptr;
  if (Segment.Bounds.Contains(x, y)) return const_cast<tVisSegment*>(&Segment);
  // Neighbouring blocks share an edge: the bottom of one is the top of the next, and a point on it
  // goes to the earlier one.
  for (const auto& entry : Segment.Entries) {
    if (auto* el = dynamic_cast<tVisElement*>(entry.get())) {
      if (el->Bounds.Contains(x, y)) return el;
    } else if (auto* c = dynamic_cast<tVisComposite*>(entry.get())) {
      if (c->BoundsHeader().Contains(x, y)) return c;
      for (const auto& comp : c->Elements)
        if (comp->Bounds.Contains(x, y)) return comp.get();
    }
  }
  return nullptr;
}

}  // namespace velmora::message
