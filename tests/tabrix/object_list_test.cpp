// The typed record list: field infos from the record class, row operations and ownership,
// sorting by the field list, binary search, the filtered view, clones.

#include <gtest/gtest.h>

#include "support/tabrix_test_record.h"
#include "tabrix/field_format.h"

using namespace velmora::tabrix;
using velmora::test::CsvCol;
using velmora::test::tCsvRow;
using velmora::test::tCsvTable;

namespace {

// Counts the hooks and has a class name of its own.
class tCsvRows : public tCsvTable {
 public:
  std::string ClassName() const override { return "tCsvRows"; }
  void BeforeAdd(tCsvRow*) override { ++Before; }
  void AfterAdd(tCsvRow*) override { ++After; }
  int Before = 0, After = 0;
};

// Ids 1..4 in PLZ.
void Fill(tCsvTable& t) {
  t.Add(new tCsvRow("b", 2, 0.0, 0, true, "K\xC3\xB6ln", 1));
  t.Add(new tCsvRow("a", 2, 5.0, 0, false, "Bonn", 2));
  t.Add(new tCsvRow("c", 1, 0.0, 0, true, "Aachen", 3));
  t.Add(new tCsvRow("a", 0, 1.0, 0, true, "Bonn", 4));
}

std::string Ids(const tCsvTable& t) {
  std::string s;
  for (std::int64_t r = 0; r < t.Count(); ++r) {
    const tVariant v = t.GetValue(r, CsvCol(1, 1));
    s += v.IsNull() ? "-" : std::to_string(v.AsInteger());
  }
  return s;
}

// A filter for the tests: keeps the records whose field (named by the whole expression) has a
// value other than false; an unknown name is a parse error.
class tHasValueFilter : public tTabrixRecordFilter {
 public:
  explicit tHasValueFilter(std::int64_t idx) : fIdx(idx) {}
  bool Evaluate(const tTabrixObjectBase& o) override {
    const tVariant v = o.GetValue(fIdx);
    return !v.IsVoid() && v != tVariant(false);
  }

 private:
  std::int64_t fIdx;
};

tTabrixFilterFactory HasValueFactory() {
  return [](tTabrixListBase& list, const std::string& text) -> std::unique_ptr<tTabrixRecordFilter> {
    const TTabrixFieldInfo* f = list.FieldInfo()->ByName(text, true);
    if (!f) throw tTabrixError("Variable oder Literal erwartet");
    return std::make_unique<tHasValueFilter>(f->Col().ToIdx());
  };
}

class ObjectList : public ::testing::Test {
 protected:
  void SetUp() override { fLive = tCsvRow::Live; }
  void TearDown() override { EXPECT_EQ(tCsvRow::Live, fLive) << "records leaked or freed twice"; }
  int fLive = 0;
};

}  // namespace

TEST_F(ObjectList, FieldInfosComeFromTheRecordClass) {
  tCsvTable t;
  const TTabrixFieldInfoList& fi = *t.FieldInfo();
  ASSERT_EQ(fi.Count(), 7);
  tFieldNames names;
  fi.GetAllNames(names);
  EXPECT_EQ(names[5].first, "Ort.Ort");
  EXPECT_EQ(fi[6]->Col(), (rCol{1, 1, 1}));
  EXPECT_EQ(fi.SectionName(0), "Zeile");
  EXPECT_EQ(fi.SectionName(1), "Ort");
  EXPECT_EQ(fi[4]->VisibleIndex(), -1);  // Aktiv is hidden by default
  EXPECT_EQ(t.DetailInfo()->Count(), 0);

  // Every cell through the column index of its field info.
  t.Add(new tCsvRow("x", 3, 1234.5, 2.0, true, "Bonn", 53111));
  const rLocaleInfo de = rLocaleInfo::German();
  std::string shown;
  for (const TTabrixFieldInfo* f : fi) shown += FormatFieldValue(t.GetValue(0, f->Col().ToIdx()), *f, de) + "|";
  EXPECT_EQ(shown, "x|3|1.234,50 \xE2\x82\xAC|01.01.1900|True|Bonn|53111|");
  t.SetValue(0, fi[5]->Col().ToIdx(), tVariant("K\xC3\xB6ln"));
  t.SetValue(0, fi[1]->Col().ToIdx(), tVariant("7"));
  EXPECT_EQ(t.GetItem(0)->Place.Ort, "K\xC3\xB6ln");
  EXPECT_EQ(t.GetItem(0)->Menge, 7);
  EXPECT_EQ(t.GetValue(0, CsvCol(99)), tVariant("na"));
  t.ClearData();
}

TEST_F(ObjectList, ListNames) {
  tCsvTable plain;
  EXPECT_EQ(plain.ListName(), "TabrixObjectList<tCsvRow>");
  tCsvRows rows;
  EXPECT_EQ(rows.ListName(), "CsvRows");
  std::string longName;
  for (int i = 0; i < 120; ++i) longName += "\xC3\xA4";  // 120 characters, 240 bytes
  rows.SetListName(longName);
  EXPECT_EQ(rows.ListName(), longName.substr(0, 200));
  rows.SetListName("Kurz");
  EXPECT_EQ(rows.ListName(), "Kurz");
}

TEST_F(ObjectList, RowOperations) {
  tCsvRows t;
  t.AppendRecord();
  t.AppendRecord();
  t.InsertRecord(1);
  EXPECT_EQ(std::tuple(t.Count(), t.Before, t.After), std::tuple(std::int64_t{3}, 3, 3));
  t.GetItem(0)->Name = "first";
  t.GetItem(1)->Name = "inserted";
  EXPECT_EQ(t.First()->Name, "first");
  EXPECT_EQ(t.GetValue(1, CsvCol(tCsvRow::fiName)), tVariant("inserted"));

  // No record: null values, no item, no detail; writing raises.
  EXPECT_TRUE(t.GetValue(3, CsvCol(0)).IsNull());
  EXPECT_TRUE(t.GetValue(-1, CsvCol(0)).IsNull());
  EXPECT_EQ(t.GetItem(3), nullptr);
  EXPECT_EQ(t.GetDetail(9, 0), nullptr);
  EXPECT_EQ(t.GetDetail(0, 0), nullptr);
  EXPECT_THROW(t.SetValue(3, CsvCol(0), tVariant("x")), std::out_of_range);
  EXPECT_THROW(t.InsertRecord(5), std::out_of_range);
  EXPECT_THROW(t.DeleteRecord(3), std::out_of_range);

  t.DeleteRecord(1);  // freed
  EXPECT_EQ(t.Count(), 2);
  tCsvRow* kept = t.GetItem(1);
  t.Delete(1);  // not freed
  EXPECT_EQ(t.Count(), 1);
  t.Insert(0, kept);
  EXPECT_EQ(t.First(), kept);
  EXPECT_EQ(t.After, 4);

  // Cut and grow: empty entries have null cells and no records to free.
  t.SetCount(4);
  EXPECT_EQ(t.Count(), 4);
  EXPECT_EQ(t.LastSetCount(), 4);
  EXPECT_TRUE(t.GetValue(3, CsvCol(0)).IsNull());
  t.ApplyFieldListSorting(0);
  t.SetCount(2);
  EXPECT_EQ(t.Count(), 2);
  EXPECT_THROW(t.SetCount(-1), std::out_of_range);

  // By reference from another list of the same class; from another class raises.
  tCsvTable other;
  other.AddByRef(t, 1);
  other.AddRange(other);
  EXPECT_EQ(other.Count(), 2);
  EXPECT_EQ(other.GetItem(1), t.GetItem(1));
  other.Clear();
  EXPECT_EQ(other.Count(), 0);
  EXPECT_EQ(other.Last(), nullptr);
  struct tOther : tTabrixObjectBase {
    static std::string ClassName() { return "tOther"; }
  };
  tTabrixObjectList<tOther> foreign;
  EXPECT_THROW(foreign.AddByRef(t, 0), tTabrixError);
  t.ClearData();
  EXPECT_EQ(t.Count(), 0);
}

TEST_F(ObjectList, ClearDataFreesEveryRecordOnce) {
  tCsvTable t;
  auto* r = new tCsvRow("x", 1);
  t.Add(r);
  t.Add(r);
  t.AppendRecord();
  t.ClearData();
  EXPECT_EQ(t.Count(), 0);
}

TEST_F(ObjectList, ApplyFieldListSorting) {
  struct Sort {
    const char* field;
    std::int32_t index;
    bool desc;
  };
  struct Case {
    const char* what;
    std::vector<Sort> sorts;
    std::int64_t skip;
    const char* ids;
  };
  const Case cases[] = {
      {"name", {{"Name", 0, false}}, 0, "2413"},
      {"name descending", {{"Name", 0, true}}, 0, "3124"},
      {"nulls first", {{"Menge", 0, false}}, 0, "4312"},
      {"nulls last when descending", {{"Menge", 0, true}}, 0, "1234"},
      {"gap after the first", {{"Name", 0, false}, {"Preis", 2, false}}, 0, "2413"},
      {"skip one", {{"Name", 0, false}, {"Menge", 1, false}, {"Preis", 2, false}}, 1, "4312"},
      {"other section, umlaut", {{"Ort.Ort", 0, false}, {"Preis", 1, false}}, 0, "3421"},
      {"Booleans", {{"Aktiv", 0, false}}, 0, "2134"},
      {"no sort field", {}, 0, "1234"},
      {"nothing at the start", {{"Name", 5, false}}, 0, "1234"},
  };
  for (const auto& c : cases) {
    tCsvTable t;
    Fill(t);
    for (const Sort& s : c.sorts) {
      TTabrixFieldInfo* f = t.FieldInfo()->ByName(s.field, true);
      ASSERT_NE(f, nullptr) << s.field;
      f->SetSortIndex(s.index);
      f->SetSortOrderdesc(s.desc);
    }
    t.ApplyFieldListSorting(c.skip);
    EXPECT_EQ(Ids(t), c.ids) << c.what;
    t.ClearData();
  }

  tCsvTable t;
  Fill(t);
  t.FieldInfo()->SetSortnames({"Menge", "Preis"});
  t.ApplyFieldListSorting(0);
  EXPECT_EQ(t.SortFieldIdx(), (std::vector<std::int64_t>{CsvCol(1), CsvCol(2, 0, 4)}));
  EXPECT_EQ(t.SortFieldDesc(), (std::vector<bool>{false, false}));
  t.ClearData();
}

TEST_F(ObjectList, SortingThatFailsKeepsTheOrder) {
  // A record class whose first value is a text that is no number, the others numbers.
  struct tMixed : tTabrixObjectBase {
    static std::string ClassName() { return "tMixed"; }
    static void SetFieldInfo(TTabrixFieldInfoList& fi, std::int32_t sec, const std::string&) {
      fi.Add(std::make_unique<TTabrixFieldInfo>("V", TTabrixFieldTypes::aString, true, false, 0, sec));
    }
    tVariant GetValue(std::int64_t) const override { return v; }
    tVariant v;
  };
  tTabrixObjectList<tMixed> t;
  for (tVariant v : {tVariant(3), tVariant("drei"), tVariant(1)}) {
    t.AppendRecord();
    t.Last()->v = v;
  }
  t.FieldInfo()->SetSortnames({"V"});
  EXPECT_THROW(t.ApplyFieldListSorting(0), tTabrixConvertError);
  EXPECT_EQ(t.GetValue(0, 0), tVariant(3));
  EXPECT_EQ(t.GetValue(1, 0), tVariant("drei"));
  t.ClearData();
}

TEST_F(ObjectList, BinarySearchWithTheSearchee) {
  tCsvTable t([](const tCsvRow* a, const tCsvRow* b) { return a->Name.compare(b->Name); });
  for (const char* n : {"d", "b", "f", "b"}) t.Add(new tCsvRow(n, 0));
  t.Sort();
  EXPECT_EQ(t.GetItem(0)->Name + t.GetItem(1)->Name + t.GetItem(2)->Name + t.GetItem(3)->Name, "bbdf");
  struct Case {
    const char* name;
    bool found;
    std::int64_t index;
  };
  const Case cases[] = {{"b", true, 0}, {"d", true, 2}, {"a", false, 0}, {"c", false, 2}, {"g", false, 4}};
  for (const auto& c : cases) {
    t.Searchee().Name = c.name;
    std::int64_t idx = -1;
    EXPECT_EQ(t.BinarySearch(idx), c.found) << c.name;
    EXPECT_EQ(idx, c.index) << c.name;
  }
  // Another comparer: by Menge, after sorting by it.
  t.GetItem(3)->Menge = -1;
  auto byMenge = [](const tCsvRow* a, const tCsvRow* b) { return (a->Menge > b->Menge) - (a->Menge < b->Menge); };
  t.SortComp(byMenge);
  EXPECT_EQ(t.First()->Name, "f");
  t.Searchee().Menge = -1;
  std::int64_t idx = -1;
  EXPECT_TRUE(t.BinarySearch(idx, byMenge));
  EXPECT_EQ(idx, 0);
  tCsvRow probe("e", 0);
  EXPECT_FALSE(t.BinarySearch(&probe, idx));  // the list's comparer on a list not sorted by it
  t.ClearData();

  // Without a comparer, by address.
  tCsvTable byAddress;
  Fill(byAddress);
  byAddress.Sort();
  EXPECT_LT(byAddress.GetItem(0), byAddress.GetItem(3));
  tCsvRow* third = byAddress.GetItem(2);
  EXPECT_TRUE(byAddress.BinarySearch(third, idx));
  EXPECT_EQ(idx, 2);
  byAddress.ClearData();
}

TEST_F(ObjectList, FilteredView) {
  tCsvTable t;
  t.SetFilterFactory(HasValueFactory());
  Fill(t);
  t.SetFilter("Preis");
  EXPECT_TRUE(t.Filtered());
  EXPECT_EQ(Ids(t), "24");
  EXPECT_EQ(t.Count(), 2);

  // Sorting works on the view; a new filter starts from the full list in its old order.
  t.FieldInfo()->SetSortnames({"Preis"});
  t.ApplyFieldListSorting(0);
  EXPECT_EQ(Ids(t), "42");
  t.SetFilter("Aktiv");
  EXPECT_EQ(Ids(t), "134");

  // Records added to the view stay in the list; records freed through it leave it.
  t.Add(new tCsvRow("n", 9, 0, 0, false, "", 5));
  t.InsertRecord(0);
  t.DeleteRecord(2);  // id 3
  EXPECT_EQ(Ids(t), "-145");
  t.SetFilter("");
  EXPECT_FALSE(t.Filtered());
  EXPECT_EQ(Ids(t), "-1245");

  // A parse error: Filter holds the text, the list shows every record.
  t.SetFilter("Menge");
  EXPECT_THROW(t.SetFilter("Nix"), tTabrixError);
  EXPECT_EQ(t.Filter(), "Nix");
  EXPECT_FALSE(t.Filtered());
  EXPECT_EQ(t.Count(), 5);

  // Freeing all records while filtered frees the hidden ones too.
  t.SetFilter("Menge");
  EXPECT_EQ(Ids(t), "125");
  t.ClearData();
  EXPECT_EQ(t.Count(), 0);
  t.SetFilter("");
  EXPECT_EQ(t.Count(), 0);
}

TEST_F(ObjectList, DefaultFilterFactory) {
  tCsvTable t;
  Fill(t);
  EXPECT_NO_THROW(t.SetFilter(""));
  // The filter language until replaced: a lone field name is no expression.
  EXPECT_THROW(t.SetFilter("Preis"), tTabrixError);
  EXPECT_EQ(t.Count(), 4);
  // The process-wide default serves every list without its own; an empty one restores the
  // language.
  SetDefaultTabrixFilterFactory(HasValueFactory());
  t.SetFilter("Preis");
  EXPECT_EQ(Ids(t), "24");
  SetDefaultTabrixFilterFactory(nullptr);
  t.SetFilter("Preis > \"0\"");
  EXPECT_EQ(Ids(t), "24");
  t.ClearData();
}

TEST_F(ObjectList, Clones) {
  auto t = std::make_unique<tCsvTable>();
  Fill(*t);
  t->FieldInfo()->SetVisibleNames({"Preis", "Name"});

  auto shared = t->Clone(true, true);
  EXPECT_EQ(shared->Count(), 0);
  EXPECT_EQ(shared->FieldInfo(), t->FieldInfo());
  EXPECT_EQ(shared->DetailInfo(), t->DetailInfo());
  shared.reset();  // must not free the shared lists
  EXPECT_EQ(t->FieldInfo()->Count(), 7);

  auto own = t->CloneList(false, false);
  EXPECT_NE(own->FieldInfo(), t->FieldInfo());
  tFieldNames a, b;
  own->FieldInfo()->GetVisibleNames(a);
  t->FieldInfo()->GetVisibleNames(b);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].first, "Preis");
  EXPECT_EQ(a[1].first, b[1].first);
  own->AddByRef(*t, 0);
  EXPECT_EQ(own->GetValue(0, CsvCol(0)), tVariant("b"));
  own->Clear();
  t->ClearData();
  t.reset();
  EXPECT_EQ(own->FieldInfo()->Count(), 7);  // its own copy outlives the original
}

TEST_F(ObjectList, RecordStorage) {
  tCsvRow r(
      "Gr\xC3\xB6\xC3\x9F"
      "e",
      3, 2.5, 45000.25, true, "Bonn", 53111);
  tTabrixWriter w;
  r.SaveData(w, tCsvRow::DataSize());
  tCsvRow back;
  tTabrixReader rd(w.Data());
  back.LoadData(rd, tCsvRow::DataSize());
  EXPECT_EQ(std::tuple(back.Name, back.Menge, back.Preis, back.Datum, back.Aktiv, back.Place.Ort, back.Place.PLZ),
            std::tuple(r.Name, r.Menge, r.Preis, r.Datum, r.Aktiv, r.Place.Ort, r.Place.PLZ));
}

TEST_F(ObjectList, Logging) {
  tCsvTable t;
  t.log("nobody listens");
  std::string got;
  t.SetOnLog([&](const std::string& s, bool caption) { got = s + (caption ? "!" : "."); });
  t.log("Schritt");
  EXPECT_EQ(got, "Schritt.");
  t.SetTag(7);
  EXPECT_EQ(t.Tag(), 7);
  t.ModOpt.Include(tTabrixModifyOption::Editable);
  EXPECT_TRUE(t.ModOpt.Contains(tTabrixModifyOption::Editable));
  EXPECT_FALSE(t.ModOpt.Contains(tTabrixModifyOption::Deletable));
}
