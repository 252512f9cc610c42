// Grouping: groups as ranges of the sorted source, aggregates, the group list's field list,
// and the member lists of the groups.

#include <gtest/gtest.h>

#include <cmath>

#include "support/tabrix_test_record.h"
#include "tabrix/group_list.h"

using namespace velmora::tabrix;
using velmora::test::CsvCol;
using velmora::test::tCsvRow;
using velmora::test::tCsvTable;

namespace {

using F = TTabrixGroupFunction;

// Fixture shared by the grouping tests. Each test fills src, names the grouping fields and
// functions in src's field list, calls Group and then reads groups. The member lists of groups
// hold row numbers of src rather than rows of their own, so src must stay alive and unchanged in
// order while they are in use.
class Grouping : public ::testing::Test {
 protected:
  // groups goes first because its member lists point into src. ClearData on src then frees the
  // records that the tests added with new.
  void TearDown() override {
    groups.ClearData();
    src.ClearData();
  }
  // A value of the group list by its field's display name.
  tVariant Val(std::int64_t row, const std::string& field) const {
    // A name such as "Menge_Sum" is resolved to its column, which is packed into the index that
    // GetValue takes. A missing name throws, so the test fails with the name in the message
    // instead of following a null pointer.
    const TTabrixFieldInfo* f = groups.FieldInfo()->ByName(field, true);
    if (!f) throw std::runtime_error("no field " + field);
    return groups.GetValue(row, f->Col().ToIdx());
  }
  // The PLZ (id) of every member row of group row.
  std::string Members(std::int64_t row) const {
    // Detail 0 of a group row is its member list. The ids are joined without a separator, so tests
    // use one-digit ids: members 1, 2 and 4 give "124".
    const tTabrixListBase* m = groups.GetDetail(row, 0);
    std::string s;
    for (std::int64_t r = 0; r < m->Count(); ++r) s += std::to_string(m->GetValue(r, CsvCol(1, 1)).AsInteger());
    return s;
  }
  // Gives one "key:ids " entry for each group, in row order. Only the first key column is printed,
  // so groups that differ in a second key show the same letter.
  std::string Keys() const {
    std::string s;
    for (std::int64_t r = 0; r < groups.Count(); ++r)
      s += VariantToText(groups.GetValue(r, CsvCol(0))) + ":" + Members(r) + " ";
    return s;
  }

  // Declared before groups, so it is destroyed after it.
  tCsvTable src;
  tGroupList groups;
};

TEST_F(Grouping, RunsOfEqualKeysWithAndWithoutSorting) {
  // The count is taken before the row is added, so the ids run from 1 to 4 in insertion order.
  for (const char* n : {"A", "A", "B", "A"})
    src.Add(new tCsvRow(n, 1, 0, 0, false, "", static_cast<int>(src.Count()) + 1));
  // A sort order other than the grouping fields, so that the check after Group can tell whether it
  // was replaced.
  src.FieldInfo()->SetSortnames({"Preis", "Menge"});
  src.FieldInfo()->SetGroupNames({"Name"});

  // Without sorting, a group is a run of neighbours: A A B A gives three groups, as B separates
  // the last A from the first two.
  groups.Group(&src, false);
  EXPECT_EQ(Keys(), "A:12 B:3 A:4 ");
  // The grouping fields replace the source's sort order.
  tFieldNames sorted;
  src.FieldInfo()->GetSortNames(sorted);
  ASSERT_EQ(sorted.size(), 1u);
  EXPECT_EQ(sorted[0].first, "Name");

  // Sorting reorders src to A A A B and joins all three A rows. Ids 1, 2 and 4 keep their earlier
  // order, so rows with equal keys are not shuffled.
  groups.Group(&src, true);
  EXPECT_EQ(Keys(), "A:124 B:3 ");
  const auto& refs = static_cast<tGroupEntryList*>(groups.GetDetail(0, 0))->Refs();
  ASSERT_EQ(refs.size(), 1u);  // a group of consecutive rows is one range
  // fIdxBis is one past the last row, so the difference is the number of rows.
  EXPECT_EQ(refs[0].fIdxBis - refs[0].fIdxVon, 3);

  // Two grouping fields, one of another section; the keys come first in the group list.
  src.Add(new tCsvRow("A", 1, 0, 0, false, "Bonn", 5));
  src.FieldInfo()->SetGroupNames({"Name", "Ort.Ort"});
  groups.Group(&src, true);
  EXPECT_EQ(Keys(), "A:124 A:5 B:3 ");
  // The second key is field 1 of section 0 in the group list, although Ort.Ort belongs to section
  // 1 in the source.
  EXPECT_EQ(groups.GetValue(1, rCol{0, 0, 1}.ToIdx()), tVariant("Bonn"));
  EXPECT_EQ(groups.FieldInfo()->ByName("Ort.Ort", true)->Col(), (rCol{0, 0, 1}));

  // A source of one row gives one group.
  tCsvTable one;
  one.Add(new tCsvRow("Z", 3, 1.5, 0, false, "", 9));
  one.FieldInfo()->SetGroupNames({"Name"});
  one.FieldInfo()->ByName("Preis", true)->SetGroupFuncs({F::afSD, F::afCount});
  groups.Group(&one, true);
  ASSERT_EQ(groups.Count(), 1);
  EXPECT_EQ(Val(0, "Preis_Count"), tVariant(std::int64_t{1}));
  // One value has no spread. The divisor is the number of rows less one, which would be zero here,
  // so the result is given as 0.
  EXPECT_EQ(Val(0, "Preis_SD"), tVariant(0.0));
  // This must happen inside the test: one is destroyed at the end of the body, before TearDown
  // clears groups.
  groups.ClearData();
  one.ClearData();
}

TEST_F(Grouping, Aggregates) {
  src.Add(new tCsvRow("x", 2, 1.0, 0, false, "Bonn", 1));
  src.Add(new tCsvRow("y", 7, 2.5, 0, false, "K\xC3\xB6ln", 2));
  src.Add(new tCsvRow("x", 4, 3.0, 0, false, "Bonn", 3));
  src.Add(new tCsvRow("w", 0, 5.0, 0, false, "Bonn", 4));  // Menge null
  TTabrixFieldInfoList& fi = *src.FieldInfo();
  // Bonn sorts before Köln, so group row 0 holds ids 1, 3 and 4 and group row 1 holds id 2.
  fi.SetGroupNames({"Ort.Ort"});
  // The functions act as a set: afSD is named first here, yet its column comes after Menge_AVG in
  // the names expected below.
  fi.ByName("Menge", true)->SetGroupFuncs({F::afSD, F::afCount, F::afMin, F::afMax, F::afSum, F::afAvg, F::afCust});
  fi.ByName("Preis", true)->SetGroupFuncs({F::afSum, F::afAvg, F::afSD});
  fi.ByName("Name", true)->SetGroupFuncs({F::afMin, F::afMax, F::afSum, F::afAvg});
  fi.ByName("Aktiv", true)->SetGroupFuncs({F::afCount, F::afSum});  // hidden: no columns
  groups.Group(&src, true);

  // The field list: the key in section 0, the aggregates in section 1 in column order of
  // their visible source fields, functions in their order.
  tFieldNames names;
  groups.FieldInfo()->GetAllNames(names);
  std::string all;
  for (const auto& [n, f] : names) all += n + "@" + f->Col().Ident() + " ";
  EXPECT_EQ(all,
            "Ort.Ort@0.0.0 Name_Min@1.0.0 Name_Max@1.1.0 Name_Sum@1.2.0 Name_AVG@1.3.0 Menge_Count@1.4.1 "
            "Menge_Min@1.5.0 Menge_Max@1.6.0 Menge_Sum@1.7.0 Menge_AVG@1.8.0 Menge_SD@1.9.1 Menge_Cust@1.10.0 "
            "Preis_Sum@1.11.4 Preis_AVG@1.12.4 Preis_SD@1.13.1 ");
  const TTabrixFieldInfoList& gf = *groups.FieldInfo();
  EXPECT_EQ(gf.ByName("Menge_Count", true)->FieldType(), TTabrixFieldTypes::aInteger);
  EXPECT_EQ(gf.ByName("Menge_SD", true)->FieldType(), TTabrixFieldTypes::aFloat);
  EXPECT_EQ(gf.ByName("Preis_AVG", true)->FieldType(), TTabrixFieldTypes::aFloat);
  EXPECT_EQ(gf.ByName("Name_Max", true)->FieldType(), TTabrixFieldTypes::aString);
  // Ort.Ort has a group index in the source, and Menge and Preis have functions. None of these
  // settings may carry over to the fields of the group list.
  for (const TTabrixFieldInfo* f : gf) {
    EXPECT_EQ(f->SortIndex(), -1);
    EXPECT_EQ(f->GroupIndex(), -1);
    EXPECT_TRUE(f->GroupFuncs().Empty());
  }
  // Four columns come from Name, seven from Menge and three from Preis, so index 4 below is the
  // first one of Menge.
  ASSERT_EQ(groups.FuncFields().Count(), 14);
  EXPECT_EQ(groups.FuncFields().VisibleCount(), 14);
  EXPECT_EQ(groups.FuncFields()[4].Caption(), "Menge_Count");
  // A comparison of pointers: the entry refers to the source's own field info, not to a copy.
  EXPECT_EQ(groups.FuncFields()[4].fSourcefield, fi.ByName("Menge", true));
  ASSERT_EQ(groups.GroupFields().Count(), 1);
  EXPECT_EQ(groups.GroupFields()[0], fi.ByName("Ort.Ort", true));

  ASSERT_EQ(groups.Count(), 2);
  EXPECT_EQ(Val(0, "Ort.Ort"), tVariant("Bonn"));
  EXPECT_EQ(Members(0), "134");
  struct Case {
    std::int64_t row;
    const char* field;
    tVariant expected;
  };
  // For Bonn, Menge is 2, 4 and null. The sum 6 over three rows gives the average 2, and the null
  // enters the deviation as 0: squares 0 + 4 + 4 = 8, divided by 2, root 2. Preis 1, 3 and 5
  // likewise gives 8 / 2 and 2. Sums and averages of texts are null, not errors.
  const Case cases[] = {
      // Nulls (Menge 0) count as rows, are passed over by minimum and maximum and add nothing.
      {0, "Menge_Count", std::int64_t{3}},
      {0, "Menge_Min", std::int32_t{2}},
      {0, "Menge_Max", std::int32_t{4}},
      {0, "Menge_Sum", std::int64_t{6}},
      {0, "Menge_AVG", 2.0},
      {0, "Menge_SD", 2.0},
      {0, "Menge_Cust", tVariant::Null()},
      {0, "Preis_Sum", 9.0},
      {0, "Preis_AVG", 3.0},
      {0, "Preis_SD", 2.0},
      {0, "Name_Min", "w"},
      {0, "Name_Max", "x"},
      {0, "Name_Sum", tVariant::Null()},
      {0, "Name_AVG", tVariant::Null()},
      {1, "Menge_Count", std::int64_t{1}},
      {1, "Menge_Sum", std::int64_t{7}},
      {1, "Menge_SD", 0.0},
      {1, "Preis_AVG", 2.5},
      {1, "Preis_SD", 0.0},
      {1, "Name_Min", "y"},
  };
  for (const Case& c : cases) EXPECT_EQ(Val(c.row, c.field), c.expected) << c.row << " " << c.field;

  // The group list sorts like any list.
  groups.FieldInfo()->SetSortnames({"Menge_Sum"});
  // Descending order puts the sum 7 of Köln before the sum 6 of Bonn, so the two rows change
  // places.
  groups.FieldInfo()->ByName("Menge_Sum", true)->SetSortOrderdesc(true);
  groups.ApplyFieldListSorting(0);
  EXPECT_EQ(Val(0, "Ort.Ort"), tVariant("K\xC3\xB6ln"));
}

TEST_F(Grouping, NoGroups) {
  src.FieldInfo()->SetGroupNames({"Name"});
  src.FieldInfo()->ByName("Preis", true)->SetGroupFuncs({F::afSum});
  // The field list is built even when there are no rows, so columns can be shown for an empty
  // result.
  groups.Group(&src, true);  // empty source
  EXPECT_EQ(groups.Count(), 0);
  EXPECT_NE(groups.FieldInfo()->ByName("Preis_Sum", true), nullptr);

  src.Add(new tCsvRow("a", 1, 1.0));
  groups.Group(&src, true);
  EXPECT_EQ(groups.Count(), 1);
  src.FieldInfo()->SetGroupNames({});
  groups.Group(&src, true);  // no grouping fields
  EXPECT_EQ(groups.Count(), 0);
  // Only Preis_Sum is left, since the key columns come from the grouping fields.
  EXPECT_EQ(groups.FieldInfo()->Count(), 1);
  EXPECT_EQ(groups.FieldInfo()->ByName("Name", true), nullptr);

  // A standard deviation of texts fails and leaves no groups.
  src.FieldInfo()->SetGroupNames({"Name"});
  // Unlike the sum and average of a text, which are null, the deviation converts the text to a
  // number and throws.
  src.FieldInfo()->ByName("Name", true)->SetGroupFuncs({F::afSD});
  EXPECT_THROW(groups.Group(&src, true), tTabrixConvertError);
  EXPECT_EQ(groups.Count(), 0);
}

TEST_F(Grouping, MemberLists) {
  for (const char* n : {"b", "a", "b", "a", "b"})
    src.Add(new tCsvRow(n, 1, 0, 0, false, "", static_cast<int>(src.Count()) + 1));
  src.FieldInfo()->SetGroupNames({"Name"});
  // src is now a a b b b with ids 2, 4, 1, 3, 5, so group 1 covers source rows 2 to 4.
  groups.Group(&src, true);
  ASSERT_EQ(groups.Count(), 2);
  auto* m = dynamic_cast<tGroupEntryList*>(groups.GetDetail(1, 0));
  ASSERT_NE(m, nullptr);
  // GetDetail hands out the list held by the group entry itself, so the pointer is not the
  // caller's to free.
  EXPECT_EQ(m, &groups.GetItem(1)->List());
  EXPECT_EQ(groups.GetItem(1)->GetDetail(3), m);  // any detail number
  EXPECT_EQ(groups.DetailInfo()->Count(), 1);
  EXPECT_EQ((*groups.DetailInfo())[0]->DisplayName(), "Details");
  // The field list is shared, so a column index of the source is valid in the member list too.
  EXPECT_EQ(m->FieldInfo(), src.FieldInfo());
  EXPECT_EQ(m->DetailInfo(), src.DetailInfo());
  ASSERT_EQ(m->Count(), 3);
  EXPECT_EQ(m->GetAbsIdx(0), 2);
  // Row 1 of the group is source row 2 + 1 = 3, and the write goes through to that record.
  m->SetValue(1, CsvCol(1), tVariant(std::int32_t{42}));
  EXPECT_EQ(src.GetValue(3, CsvCol(1)), tVariant(std::int32_t{42}));
  // Reading past the group gives null, whereas GetAbsIdx and SetValue raise for the same row.
  EXPECT_EQ(m->GetValue(3, CsvCol(0)), tVariant::Null());

  auto rowError = [](auto&& f) {
    try {
      f();
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), "Row nicht zul\xC3\xA4ssig!");
    }
  };
  // Also a single range refuses rows past the group (they belong to another group).
  rowError([&] { m->GetAbsIdx(3); });
  rowError([&] { m->GetAbsIdx(-1); });
  rowError([&] { m->SetValue(3, CsvCol(0), tVariant("x")); });

  // Ranges: adjacent rows extend the last range, others start a new one.
  tGroupEntryList e(&groups);
  // The end is exclusive: this adds rows 0 and 1, and the next call begins at 2, where this range
  // ends, so both become one range. Rows 5 to 9 used below do not exist in src, which is harmless
  // as no cell of e is read.
  e.AddRows(0, 2);
  e.AddRows(2, 3);
  EXPECT_TRUE(e.Einzeln());
  e.AddRows(5, 7);
  e.AddRows(9, 10);
  EXPECT_FALSE(e.Einzeln());
  ASSERT_EQ(e.Refs().size(), 3u);
  // The first range holds relative rows 0 to 2, so rows 5 and 6 of the source become relative rows
  // 3 and 4, again with an exclusive end.
  EXPECT_EQ(e.Refs()[1].fRelVon, 3);
  EXPECT_EQ(e.Refs()[1].fRelBis, 5);
  EXPECT_EQ(e.Count(), 6);
  const std::int64_t abs[] = {0, 1, 2, 5, 6, 9};
  // Relative row 4 falls in the range starting at 3, so it maps to 5 + (4 - 3) = 6.
  for (std::int64_t r = 0; r < 6; ++r) EXPECT_EQ(e.GetAbsIdx(r), abs[r]) << r;
  rowError([&] { e.GetAbsIdx(6); });

  // A cloned member list takes the ranges along, whereas a clone of a record list starts empty.
  auto c = e.Clone(false, false);
  EXPECT_EQ(c->Count(), 6);
  EXPECT_EQ(static_cast<tGroupEntryList&>(*c).GetAbsIdx(5), 9);
  tGroupEntryList same(&groups);
  same.Assign(e);
  EXPECT_EQ(same.Refs().size(), 3u);
  EXPECT_EQ(same.Count(), 6);
  same.Clear();
  EXPECT_EQ(same.Count(), 0);
  rowError([&] { same.GetAbsIdx(0); });

  tGroupList other;
  tGroupEntryList foreign(&other);
  try {
    // Ranges are row numbers of the source behind one group list and mean nothing under another,
    // so the assignment is refused.
    foreign.Assign(e);
    ADD_FAILURE() << "no error";
  } catch (const tTabrixError& x) {
    EXPECT_STREQ(x.what(), "GroupEntryList.Assign error: GroupList differs!");
  }
  try {
    e.ApplyFieldListSorting(0);
    ADD_FAILURE() << "no error";
  } catch (const tTabrixError& x) {
    EXPECT_STREQ(x.what(), "ApplyFieldListSorting is not possible for tGroupEntryList.");
  }
  // Sort does not raise and leaves the ranges as they were: relative row 3 is still source row 5.
  e.Sort();
  EXPECT_EQ(e.GetAbsIdx(3), 5);
}

// A record of one value of any kind, for keys that do not compare.
class tAnyRow : public tTabrixObjectBase {
 public:
  tAnyRow() = default;
  explicit tAnyRow(tVariant v) : V(std::move(v)) {}
  static std::string ClassName() { return "tAnyRow"; }
  static void SetFieldInfo(TTabrixFieldInfoList& fi, std::int32_t section, const std::string& praefix) {
    fi.Add(std::make_unique<TTabrixFieldInfo>(praefix + "Wert", TTabrixFieldTypes::aString, false, false, 0, section));
  }
  // The record has a single field, so the column index is ignored.
  tVariant GetValue(std::int64_t) const override { return V; }
  tVariant V;
};

TEST(GroupingKeys, ValuesThatDoNotCompareDoNotSplitAGroup) {
  tTabrixObjectList<tAnyRow> src;
  // Comparing "a" with 5 would need "a" as a number, which fails. Such a pair counts as equal, so
  // a, a, 5, a stay together as four rows and only b opens a new group.
  for (tVariant v : {tVariant("a"), tVariant("a"), tVariant(std::int32_t{5}), tVariant("a"), tVariant("b")})
    src.Add(new tAnyRow(v));
  src.FieldInfo()->SetGroupNames({"Wert"});
  tGroupList groups;
  // Grouped unsorted, because sorting by this field would raise on the same comparison.
  groups.Group(&src, false);
  ASSERT_EQ(groups.Count(), 2);
  EXPECT_EQ(groups.GetItem(0)->List().Count(), 4);
  // The key, hidden in the source, is shown in the group list.
  EXPECT_FALSE(src.FieldInfo()->ByName("Wert", true)->IsVisible());
  EXPECT_TRUE(groups.FieldInfo()->ByName("Wert", true)->IsVisible());
  groups.ClearData();
  src.ClearData();
}

TEST(GroupFuncName, ShortNames) {
  // These suffixes form the field names that the other tests look up. The spelling matters: AVG
  // and SD are all capitals, the others are not.
  const std::pair<F, const char*> cases[] = {
      {F::afCount, "Amount_Count"}, {F::afMin, "Amount_Min"}, {F::afMax, "Amount_Max"},  {F::afSum, "Amount_Sum"},
      {F::afAvg, "Amount_AVG"},     {F::afSD, "Amount_SD"},   {F::afCust, "Amount_Cust"}};
  for (const auto& [f, name] : cases) EXPECT_EQ(tGroupList::GroupFuncName("Amount", f), name);
}

}  // namespace
