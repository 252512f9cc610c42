/*
 * Tests the definition types and the sorted directories that hold them, on small objects built in
 * memory. It covers text and code conversions, equality, lookups among equal keys, merging a base
 * directory into a release's own, and the linking of codes and message entries. A directory owns
 * what is appended to it, so a test that needs an object later keeps a raw pointer. Lookups rely
 * on ascending keys, which is why elements are appended in order and codes are sorted first.
 */
#include <gtest/gtest.h>

#include "edifact/conversions.h"
#include "edifact/directories.h"
#include "edifact/text_table.h"

using namespace velmora::edifact;

namespace {

// ADD_FAILURE records the failure without throwing by default, so a missing error does not end up
// in the handler below. The whole text is compared, trailing blanks included.
void ExpectError(const std::function<void()>& f, const std::string& text) {
  try {
    f();
    ADD_FAILURE() << "no error, expected: " << text;
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), text);
  }
}

std::unique_ptr<tElementDefinition> Element(int no, tElementTypes t = etAN, int min = 0, int max = 35) {
  auto e = std::make_unique<tElementDefinition>();
  e->rec.fNo = no;
  e->rec.fType = t;
  e->rec.fMin = min;
  e->rec.fMax = max;
  return e;
}

}  // namespace

TEST(Definitions, TextForms) {
  EXPECT_EQ(tElementDefinition::NoStr(1), "0001");
  EXPECT_EQ(tElementDefinition::NoStr(4), "0004");
  EXPECT_EQ(tElementDefinition::NoStr(1004), "1004");
  EXPECT_EQ(tElementDefinition::NoStr(12345), "12345");

  // A minimum of 0 is left out and a larger one is printed: 0 to 35 gives AN..35, 1 to 1 gives
  // A1..1. etKey has no letters in front.
  EXPECT_EQ(Element(1, etAN, 0, 35)->TypeStr(), "AN..35");
  EXPECT_EQ(Element(1, etN, 0, 15)->TypeStr(), "N..15");
  EXPECT_EQ(Element(1, etUnknown, 0, 3)->TypeStr(), "?..3");
  EXPECT_EQ(Element(1, etA, 1, 1)->TypeStr(), "A1..1");
  EXPECT_EQ(Element(1, etKey, 1, 3)->TypeStr(), "1..3");

  // The thousands digit stands for the letter, 1 for C, 2 for E and 3 for S, and the rest is the
  // three-digit number.
  EXPECT_EQ(tCompositeDefinition::CompCodeToStr(1001), "C001");
  EXPECT_EQ(tCompositeDefinition::CompCodeToStr(2010), "E010");
  EXPECT_EQ(tCompositeDefinition::CompCodeToStr(3009), "S009");
  EXPECT_EQ(tCompositeDefinition::StrToCompCode("S009"), 3009);
  // Characters after the fourth are ignored.
  EXPECT_EQ(tCompositeDefinition::StrToCompCode("C506X"), 1506);
  ExpectError([] { tCompositeDefinition::StrToCompCode("X123"); }, "Not a Composite.Code");
  ExpectError([] { tCompositeDefinition::StrToCompCode("C12"); }, "Not a Composite.Code");
  // Letter and length pass here; the X among the digits raises tConvertError instead.
  EXPECT_THROW(tCompositeDefinition::StrToCompCode("C1X2"), tConvertError);

  // One byte per character, the first one highest: U, N and H are 0x55, 0x4E and 0x48, so the tag
  // is 0x554E48 or 5590600. Too few characters give -1 and a fourth is ignored.
  EXPECT_EQ(tSegmentDefinition::StrToTag("UNH"), 5590600);
  EXPECT_EQ(tSegmentDefinition::StrToTag("UN"), -1);
  EXPECT_EQ(tSegmentDefinition::StrToTag("UNHX"), tSegmentDefinition::StrToTag("UNH"));
  EXPECT_EQ(tSegmentDefinition::TagToStr(0x554E48), "UNH");
}

TEST(Definitions, PackedReferencesClamp) {
  tRef r{300, 70000, 70400};
  // The last line comes back as the first line plus a distance of at most 255. The span of 400
  // from 70000 to 70400 therefore becomes 65535 to 65790.
  EXPECT_EQ(tRef::Unpack(r.Pack()), (tRef{255, 65535, 65535 + 255}));
  tRef small{3, 120, 140};
  EXPECT_EQ(tRef::Unpack(small.Pack()), small);
  EXPECT_EQ(tRef::Unpack(tRef{200, 5, 5}.Pack()).FileIdx, 200);  // unsigned top byte
}

TEST(Definitions, ElementCodesAndEquality) {
  tElementDefinition e;
  tCodeListDefinition a, b, c;
  a.SetValue("1");
  a.SetName("One");
  b.SetValue("2");
  b.SetName("Two");
  b.SetDescription("second");
  c.SetValue("1");
  c.SetName("Uno");
  e.CodeLists = {&a, &b, &c};
  EXPECT_EQ(e.GetCodeList("1"), &c);  // the last match
  EXPECT_EQ(e.GetCodeList("3"), nullptr);
  EXPECT_EQ(e.CodeListsAsString(), "One=1;Two=2;Uno=1;");
  EXPECT_EQ(b.GetLookupText(), "Two; second");
  EXPECT_EQ(a.GetLookupText(), "One");
  std::vector<std::string> values;
  e.AssignCodeLists(values);
  EXPECT_EQ(values, (std::vector<std::string>{"1", "2", "1"}));

  auto x = Element(5), y = Element(5);
  y->SetName("different texts do not count");
  EXPECT_TRUE(x->Equal(y.get()));
  y->rec.fMax = 36;
  EXPECT_FALSE(x->Equal(y.get()));
  EXPECT_FALSE(x->Equal(nullptr));
  // Number, type and limits do not make an element valid; it needs a name as well.
  EXPECT_FALSE(x->Valid());
  x->SetName("Named");
  EXPECT_TRUE(x->Valid());
}

TEST(Directories, LookupsResolveToTheFirstOfEqualKeys) {
  tElementDirectory ed;
  for (int no : {1, 104, 104, 135, 135, 200}) {
    auto e = Element(no);
    // Count() is read before the append, so fMax equals the element's index: the two 104s get 1
    // and 2, the two 135s 3 and 4.
    e->rec.fMax = static_cast<int>(ed.Count());  // tells the duplicates apart
    ed.Append(std::move(e));
  }
  EXPECT_EQ(ed.GetElementNo(104)->Max(), 1);
  EXPECT_EQ(ed.GetElementNo(135)->Max(), 3);
  EXPECT_EQ(ed.GetElementNoStr("0001")->No(), 1);
  EXPECT_THROW(ed.GetElementNoStr("0000"), tConvertError);
  EXPECT_THROW(ed.GetElementNoStr("12a"), tConvertError);

  // A miss stays a miss when repeated, also right after a hit was remembered.
  EXPECT_EQ(ed.GetElementNo(200)->No(), 200);
  EXPECT_EQ(ed.GetElementNo(150), nullptr);
  EXPECT_EQ(ed.GetElementNo(150), nullptr);
  EXPECT_EQ(ed.GetElementNo(200)->No(), 200);

  EXPECT_FALSE(ed.AddIfNotExists(Element(135)));
  EXPECT_EQ(ed.Count(), 6);
  EXPECT_TRUE(ed.AddIfNotExists(Element(150)));
  ASSERT_EQ(ed.Count(), 7);
  // 150 goes in between the second 135 and 200, which moves from index 5 to 6.
  EXPECT_EQ(ed[5]->No(), 150);
  EXPECT_EQ(ed.GetElementNo(200)->No(), 200);  // the remembered position moved

  int idx;
  tElementDefinition key;
  key.rec.fNo = 140;
  EXPECT_FALSE(ed.Find(key, idx));
  EXPECT_EQ(idx, 5);  // insertion point
}

TEST(Directories, TakeOverKeepsOwnDefinitionsAndOrder) {
  // base is declared first and so destroyed last, as rel will hold pointers to its elements.
  tElementDirectory base, rel;
  for (int no : {1, 2, 104, 104, 500}) base.Append(Element(no));
  for (int no : {2, 300}) rel.Append(Element(no));
  tElementDefinition* own2 = rel[0];
  // Merges by number: 1, 104 and 500 come in from base, 2 is already there, and the second 104 is
  // skipped.
  rel.TakeOver(base);
  std::vector<int> nos;
  for (auto* e : rel) nos.push_back(e->No());
  EXPECT_EQ(nos, (std::vector<int>{1, 2, 104, 300, 500}));
  EXPECT_EQ(rel.GetElementNo(2), own2);       // the release's own wins
  EXPECT_EQ(rel.GetElementNo(104), base[2]);  // the first of the base duplicates, shared
  EXPECT_EQ(rel.GetElementNo(1), base[0]);
}

TEST(Directories, CodeOrderAndLinking) {
  tElementDirectory ed;
  auto own = Element(10);
  auto based = Element(1);
  based->Based = true;
  // The raw pointers are taken before the moves below empty the unique_ptrs.
  tElementDefinition* pOwn = own.get();
  tElementDefinition* pBased = based.get();
  ed.Append(std::move(based));
  ed.Append(std::move(own));

  tCodeListDirectory cd;
  auto code = [&](int el, const char* v) {
    auto c = std::make_unique<tCodeListDefinition>();
    c->rec.fElementNo = el;
    c->SetValue(v);
    cd.Append(std::move(c));
  };
  code(10, "b");
  code(1, "z");
  code(10, "B");
  code(10, "a");
  // Sorts by element number, then by byte value: B is 0x42, a is 0x61 and b is 0x62, so capitals
  // come first.
  cd.Sort();
  std::vector<std::string> order;
  for (auto* c : cd) order.push_back(std::to_string(c->ElementNo()) + c->Value());
  EXPECT_EQ(order, (std::vector<std::string>{"1z", "10B", "10a", "10b"}));  // ordinal

  cd.CodeListToElements(ed, false);
  // The code points to its element even though the element does not list it in return.
  EXPECT_EQ(cd[0]->Element, pBased);
  EXPECT_TRUE(pBased->CodeLists.empty());  // a base element only gets the base's codes
  EXPECT_EQ(pOwn->CodeLists.size(), 3u);

  code(77, "x");
  ExpectError([&] { cd.CodeListToElements(ed, false); }, "CodeList-Lookup to Elements; Element No 77 not found ");
}

TEST(Definitions, SegmentTableNesting) {
  // fParent per entry; -1 at top level.
  auto table = [](std::vector<int> parents) {
    tMessageDefinition m;
    m.Entries.resize(parents.size());
    for (std::size_t i = 0; i < parents.size(); ++i) {
      m.Entries[i].fParent = static_cast<std::int16_t>(parents[i]);
      // The same group number everywhere leaves fParent as the only source of the nesting.
      m.Entries[i].SegmentGroup = 1;
    }
    return m;
  };
  // Entry 1 holds 2, 3 and 6, entry 3 holds 4 and 5. Members of one group need not be adjacent, so
  // Childs() has to step over 4 and 5 to reach 6.
  tMessageDefinition m = table({-1, -1, 1, 1, 3, 3, 1, -1});
  ASSERT_TRUE(m.UpdateLinks());
  auto names = [](tChildRange r) {
    std::vector<int> v;
    for (auto* e : r) v.push_back(e->Index);
    return v;
  };
  EXPECT_EQ(names(m.Entries[1].Childs()), (std::vector<int>{2, 3, 6}));
  EXPECT_EQ(names(m.Entries[3].Childs()), (std::vector<int>{4, 5}));
  EXPECT_TRUE(m.Entries[0].Childs().empty());
  EXPECT_TRUE(m.Entries[7].Childs().empty());
  EXPECT_EQ(m.Entries[5].Level, 2);
  EXPECT_EQ(m.Entries[5].Parent(), &m.Entries[3]);

  // A member after the group has been left, and a parent after its member, do not nest.
  EXPECT_FALSE(table({-1, 0, -1, 0}).UpdateLinks());
  // Entry 1 names entry 2, which comes only later.
  EXPECT_FALSE(table({-1, 2, -1}).UpdateLinks());
  // Entry 0 names itself as its parent.
  EXPECT_FALSE(table({0}).UpdateLinks());
}
