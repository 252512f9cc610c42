// The segment form's layout on a fixed font metric: widths, positions, hit test.

#include <gtest/gtest.h>

#include "message/cloned_segment.h"
#include "message/interchange.h"
#include "message/vis_segment.h"
#include "support/data_file_suite.h"

using namespace velmora::message;

namespace {

// Every character 7 pixels wide (bold 8), lines 16 pixels high, descriptions wrapped at
// whole characters.
class tFixedMeasure : public tVisMeasure {
 public:
  int TextWidth(std::string_view text, bool bold) const override {
    // Width counts bytes, so only ASCII text measures as whole characters. "C507" in bold gives 4
    // * 8 = 32.
    return static_cast<int>(text.size()) * (bold ? 8 : 7);
  }
  int LineHeight() const override { return 16; }
  int WrappedHeight(std::string_view text, int width) const override {
    // A width under 7 still holds one character per line, which keeps the division below from
    // dividing by zero.
    const int perLine = std::max(1, width / 7);
    // Rounds up to whole lines: 10 characters at width 35 are 5 per line, so 2 lines or 32 pixels.
    // Empty text has height 0.
    return 16 * ((static_cast<int>(text.size()) + perLine - 1) / perLine);
  }
};

class VisSegment : public velmora::test::tDataFileSuite {
 protected:
  // The working copy of one segment text of D.96A, its values filled.
  tClonedSegmentDefinition* Segment(const std::string& text) {
    // The interchange is a member because the row points back to it and the returned segment is
    // used after this helper ends. A second call replaces it, so results of an earlier call must
    // not be used any more.
    ic = std::make_unique<tInterchange>(db, "");
    tTextRow* row = ic->Rows.New();
    // Nothing is parsed here, so the links and the tag are set by hand before the working copy is
    // requested from the row.
    row->Interchange = ic.get();
    row->Text = text;
    row->fTag = text.substr(0, 3);
    row->Segment = db->Releases.Find("D.96A")->SegmentDirectory.GetSegmentByTag(row->fTag);
    tClonedSegmentDefinition* s = row->ClonedSegmentDefinition();
    s->Validate();
    return s;
  }
  std::unique_ptr<tInterchange> ic;
  tFixedMeasure metric;
};

TEST_F(VisSegment, MeasuresAndPlacesEveryLabelAndField) {
  tVisLayout layout;
  layout.Build(Segment("DTM+137:20230214:102"), metric);
  const tVisSegment& seg = layout.Segment;
  ASSERT_EQ(seg.Entries.size(), 1u);  // C507
  const auto* c507 = dynamic_cast<const tVisComposite*>(seg.Entries[0].get());
  ASSERT_NE(c507, nullptr);
  EXPECT_EQ(c507->Tag(), "C507");
  ASSERT_EQ(c507->Elements.size(), 3u);
  const tVisElement& e2005 = *c507->Elements[0];
  const tVisElement& e2380 = *c507->Elements[1];
  EXPECT_EQ(e2005.Tag(), "2005");
  EXPECT_EQ(seg.Tag(), "DTM");

  EXPECT_EQ(layout.CodeListSpace, 14);
  // Tags: "C507"/"2005" in bold: 4 * 8 + 4.
  EXPECT_EQ(layout.MaxWidthTag, 36);
  // 2380 an..35 without codes: 35 "N" + 8; a coded element at least its widest code + 8.
  EXPECT_EQ(e2380.MaxWidthValue, 35 * 7 + 8);
  // Three characters, the code list space and the margin: 21 + 14 + 8 = 43. It is a lower bound
  // because the widest code comes from the directory.
  EXPECT_GE(e2005.MaxWidthValue, 3 * 7 + 14 + 8);
  EXPECT_GT(e2005.MaxWidthLookup, 0);
  EXPECT_EQ(e2380.MaxWidthLookup, 0);
  EXPECT_EQ(layout.MaxWidthFields, std::max(e2005.MaxWidthValue, e2380.MaxWidthValue));

  // The segment at indent 0, the composite at 10, its components at 20; one line each plus
  // the description below.
  EXPECT_EQ(seg.PosTag, (tVisRect{5, 5 + 36, 2, 18}));
  EXPECT_EQ(c507->PosTag.fx, 15);
  EXPECT_EQ(e2005.PosTag.fx, 25);
  EXPECT_EQ(e2005.PosName.fx, 25 + 36 + 8);
  // Controls share one left edge, 8 pixels after the widest name: a component's name starts at 25
  // + 36 + 8 = 69, and 69 + 8 = 77 = 36 + 41.
  const int controlLeft = layout.MaxWidthTag + layout.MaxWidthName + 41;
  // The rectangle lists left, right, top, bottom. A control is one 16 pixel line plus 8 high.
  EXPECT_EQ(e2380.PosControl,
            (tVisRect{controlLeft, controlLeft + e2380.MaxWidthValue, e2380.PosTag.fy, e2380.PosTag.fy + 16 + 8}));
  EXPECT_EQ(e2005.PosLookup.fx, e2005.PosControl.fxx + 14 + 8);
  EXPECT_EQ(e2005.Bounds.fxx, e2005.PosLookup.fxx);
  // The composite has no control, so it ends at 69 plus the widest name, 8 pixels short of the
  // control column.
  EXPECT_EQ(c507->Bounds.fxx, 15 + 36 + layout.MaxWidthName + 18);
  // Each item starts where the one before ended; descriptions start below the label line.
  EXPECT_EQ(c507->Bounds.fy, seg.Bounds.fyy);
  EXPECT_EQ(e2005.Bounds.fy, c507->Bounds.fyy);
  EXPECT_EQ(e2380.Bounds.fy, e2005.Bounds.fyy);
  EXPECT_EQ(e2005.PosDescription.fy, e2005.PosTag.fyy);
  EXPECT_EQ(e2005.Bounds.fyy, e2005.PosDescription.fyy + 2);
  EXPECT_EQ(c507->BoundsHeader().fyy, e2005.Bounds.fy);
  EXPECT_EQ(layout.MaxHeight, c507->Elements[2]->Bounds.fyy);
  EXPECT_EQ(layout.MaxWidth,
            std::max({seg.Bounds.fxx, e2005.Bounds.fxx, e2380.Bounds.fxx, c507->Elements[2]->Bounds.fxx}));
}

TEST_F(VisSegment, NarrowElementsGetAtLeastThirtyPixels) {
  tVisLayout layout;
  layout.Build(Segment("UNS+S"), metric);  // 0081 a1 with codes
  ASSERT_EQ(layout.Segment.Entries.size(), 1u);
  const auto* e = dynamic_cast<const tVisElement*>(layout.Segment.Entries[0].get());
  ASSERT_NE(e, nullptr);
  // One character with the terms used for 2005 above would give 7 + 14 + 8 = 29, just under the
  // minimum.
  EXPECT_EQ(e->MaxWidthValue, 30);
}

TEST_F(VisSegment, HitTest) {
  tVisLayout layout;
  EXPECT_EQ(layout.GetObjectAtPos(10, 10), nullptr);  // nothing shown
  layout.Build(Segment("DTM+137:20230214:102"), metric);
  const tVisSegment& seg = layout.Segment;
  const auto* c507 = dynamic_cast<const tVisComposite*>(seg.Entries[0].get());
  const tVisElement* e2380 = c507->Elements[1].get();
  EXPECT_EQ(layout.GetObjectAtPos(seg.Bounds.fx, seg.Bounds.fy), &seg);
  EXPECT_EQ(layout.GetObjectAtPos(c507->Bounds.fx + 1, c507->Bounds.fy + 1), c507);
  // A point in a control yields the component itself, not the composite around it.
  EXPECT_EQ(layout.GetObjectAtPos(e2380->PosControl.fx + 2, e2380->PosControl.fy + 2), e2380);
  // Left of every entry, below the segment's own bounds.
  EXPECT_EQ(layout.GetObjectAtPos(12, seg.Bounds.fyy + 5), nullptr);
  EXPECT_EQ(layout.GetObjectAtPos(layout.MaxWidth + 50, 5), nullptr);

  // This drops the entries that c507 and e2380 point into, so neither may be used afterwards. seg
  // refers to the layout's own member and stays usable.
  layout.Build(nullptr, metric);
  EXPECT_TRUE(layout.Segment.Entries.empty());
  EXPECT_EQ(layout.GetObjectAtPos(seg.Bounds.fx, seg.Bounds.fy), nullptr);
}

}  // namespace

#include "message/vis_tree.h"

namespace {

// UNT counts five segments, UNH and UNT included; adding or removing a segment means changing that
// number too.
const char* const kOrders =
    "UNB+UNOC:3+S+R+230214:1200+1'"
    "UNH+1+ORDERS:D:96A:UN'"
    "BGM+220+PO1+9'"
    "NAD+BY+123::9'"
    "UNS+S'"
    "UNT+5+1'"
    "UNZ+1+1'";

TEST_F(VisSegment, TreeTextsAndImages) {
  // Each level has three images: the base, then +1 for valid and +2 for faulty when marks are on.
  // A marked faulty message is 6 + 2 = 8.
  EXPECT_EQ(InterchangeTreeImage(itlInterchange, true, false), 0);
  EXPECT_EQ(InterchangeTreeImage(itlGroup, true, true), 4);
  EXPECT_EQ(InterchangeTreeImage(itlMessage, false, true), 8);

  for (bool broken : {false, true}) {
    SCOPED_TRACE(broken);
    std::string text = kOrders;
    // 21 is the length of the text replaced. The added component is too long for its element, so
    // the fault lies in UNH alone and type and release still read the same.
    if (broken) text.replace(text.find("UNH+1+ORDERS:D:96A:UN"), 21, "UNH+1+ORDERS:D:96A:UN:123456789012345");
    tInterchange ic(db, "x.edi");
    ic.Rules.Structure = false;  // the message lacks its mandatory DTM
    ic.Parse(text);
    ic.Validate();
    const tMessage& m = *ic.Groups[0]->Messages[0];
    EXPECT_EQ(m.Description(), "ORDERS D.96A");
    EXPECT_EQ(m.Valid, !broken) << m.Error;
    const tClonedMessageDefinition& tree = *m.ClonedMessageDefinition;
    struct Node {
      int index;
      const char* text;
      int marked;  // image with Mark
    };
    const tClonedMessageEntry* unh = m.UNH->ClonedMessageEntry;
    // Rows count from UNH, so index 2 is NAD after BGM.
    const tClonedMessageEntry* nad = m.Rows[2]->ClonedMessageEntry;
    ASSERT_TRUE(unh && nad);
    // The fault shows on UNH and on the nodes above it, Header and ORDERS. SG2, NAD and Summary
    // keep their valid mark in both runs.
    const std::vector<Node> nodes = {
        {0, "ORDERS", broken ? 8 : 7},
        {1, "Header", broken ? 11 : 10},
        {unh->ListIndex, "UNH [M]", broken ? 23 : 22},
        {nad->Parent->ListIndex, "SG2 [C99]", 13},
        {nad->ListIndex, "NAD [M]", 22},
        {tree.GetSummary()->ListIndex, "Summary", 10},
    };
    for (const Node& n : nodes) {
      const tClonedMessageEntry& node = *tree[n.index];
      EXPECT_EQ(MessageTreeText(node, false), n.text);
      EXPECT_EQ(MessageTreeImage(node, true), n.marked) << n.text;
      // Without marks the image falls back to the multiple of three below: 23 and 22 become 21, 13
      // becomes 12.
      EXPECT_EQ(MessageTreeImage(node, false), n.marked - (n.marked % 3 == 0 ? 0 : n.marked % 3)) << n.text;
    }
    // A node without rows keeps its base image also with marks: DTM [M35] is 21.
    for (const auto& node : tree)
      if (node->Name() == "DTM" && node->Level == 2) {
        // The level condition picks out the DTM at that depth only, as one nested elsewhere may
        // have another repeat limit.
        EXPECT_EQ(MessageTreeText(*node, false), "DTM [M35]");
        EXPECT_EQ(MessageTreeImage(*node, true), 21);
      }
  }
}

}  // namespace
