// Field infos, field lists, field layout streams, detail infos and display texts.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "tabrix/date_time.h"
#include "tabrix/detail_info.h"
#include "tabrix/field_format.h"
#include "tabrix/field_info.h"

using namespace velmora::tabrix;

namespace {

using T = TTabrixFieldTypes;

// The fixed arguments are "not editable" and size 0, which lets the field take the default width
// of its type and format.
std::unique_ptr<TTabrixFieldInfo> Field(const std::string& name, std::int32_t section = 0, bool visible = true,
                                        T type = T::aString, std::int32_t format = 0) {
  return std::make_unique<TTabrixFieldInfo>(name, type, visible, false, 0, section, format);
}

// Fields A, B, C in section 0.
void AddABC(TTabrixFieldInfoList& fl) {
  for (const char* n : {"A", "B", "C"}) fl.Add(Field(n));
}

// One entry per field in list order: name, "+" if visible or "-" if hidden, then the visible
// index. "A+2 B+1 C-3 " means that B is shown first, A second, and the hidden C holds position 3.
std::string VisibleIndexes(const TTabrixFieldInfoList& fl) {
  std::string s;
  for (const TTabrixFieldInfo* f : fl) {
    s += f->DisplayName() + (f->IsVisible() ? "+" : "-") + std::to_string(f->VisibleIndex()) + " ";
  }
  return s;
}

std::string Names(const tTabrixFieldInfos& fs) {
  std::string s;
  for (const TTabrixFieldInfo* f : fs) s += f->DisplayName() + " ";
  return s;
}

// The layout as raw bytes, so that tests can compare, cut and patch it.
std::string Layout(const TTabrixFieldInfoList& fl) {
  tTabrixWriter w;
  fl.WriteAttributes(w);
  return w.TakeData();
}

// With raise set, a layout entry whose field is not in fl throws; otherwise it is skipped.
void ReadLayout(TTabrixFieldInfoList& fl, const std::string& bytes, bool raise) {
  tTabrixReader r(bytes);
  fl.ReadAttributes(r, raise);
}

// The entry of one visible field at position 1, as a layout writes it.
std::string FirstPositionEntry(const std::string& name) {
  TTabrixFieldInfoList one;
  one.Add(Field(name));
  // Drops the header of four bytes: version 1 and count 1, each a type byte and a value byte. What
  // remains can be joined to others behind a Header of one's own.
  return Layout(one).substr(4);
}

// Nothing ties n to the entries that follow, so a test can announce more or fewer than there are.
std::string Header(std::int32_t version, std::int32_t n) {
  tTabrixWriter w;
  w.WriteInteger(version);
  w.WriteInteger(n);
  return w.TakeData();
}

}  // namespace

TEST(FieldInfo, CreateAndDefaultWidths) {
  struct Case {
    T type;
    std::int32_t format, size, width;
  };
  // Size 0 asks for the default width, which depends on type and format: a float takes 70, but 80
  // in format 4. The last case shows that an explicit size wins, 33 instead of 80.
  const Case cases[] = {{T::aString, 0, 0, 150}, {T::aInteger, 0, 0, 60},  {T::aFloat, 0, 0, 70},
                        {T::aFloat, 4, 0, 80},   {T::aDatetime, 0, 0, 75}, {T::aDatetime, 2, 0, 110},
                        {T::aBoolean, 0, 0, 50}, {T::aFloat, 4, 33, 33}};
  for (const auto& c : cases) {
    TTabrixFieldInfo f("x", c.type, true, false, c.size, 0, c.format);
    EXPECT_EQ(f.DisplaySize(), c.width) << static_cast<int>(c.type) << "/" << c.format;
    EXPECT_EQ(f.FormatClass(), FormatClassOf(c.type));
  }
  // After the type come visible, editable, size 0, section 2, format 4, length 10, precision 3 and
  // the alias.
  TTabrixFieldInfo f("Preis", T::aFloat, false, true, 0, 2, 4, 10, 3, "Price");
  EXPECT_EQ(f.Col(), (rCol{2, 4, 0}));
  EXPECT_FALSE(f.IsVisible());
  // A field outside a list starts at 0 even when hidden; it is Add that gives a hidden field -1,
  // as NumberingOnAdd shows.
  EXPECT_EQ(f.VisibleIndex(), 0);
  EXPECT_EQ(f.GroupIndex(), -1);
  EXPECT_EQ(f.SortIndex(), -1);
  EXPECT_TRUE(f.GroupFuncs().Empty());
  EXPECT_EQ(FormatClassOf(T::aFloat)->Texte()[4], "W\xC3\xA4hrung");
  EXPECT_EQ(FormatClasses().size(), 7u);
  EXPECT_EQ(DecimalsFormatClass()->Count(), 2);

  // Changing the default changes the current visibility as well, which the next line relies on.
  f.SetDefaultVisible(true);
  EXPECT_TRUE(f.IsVisible());
  f.SetGroupIndex(1);
  f.SetSortIndex(2);
  f.SetSortOrderdesc(true);
  f.SetGroupFuncs({TTabrixGroupFunction::afSum, TTabrixGroupFunction::afSD});
  // The state set above (grouping, sorting, functions, visibility) goes into the clone along with
  // the definition.
  auto c = f.Clone();
  EXPECT_EQ(c->DisplayName(), "Preis");
  EXPECT_EQ(c->Col(), f.Col());
  EXPECT_EQ(c->DisplaySize(), 80);
  EXPECT_TRUE(c->Editable());
  EXPECT_EQ(c->GroupFuncs(), f.GroupFuncs());
  EXPECT_EQ(std::tuple(c->GroupIndex(), c->SortIndex(), c->SortOrderdesc(), c->IsVisible()),
            std::tuple(1, 2, true, true));
  // Alias, length and precision are not cloned: "Price", 10 and 3 come back as the defaults "", 0
  // and 2.
  EXPECT_EQ(std::tuple(c->Alias(), c->FieldLength(), c->FieldPrecision()), std::tuple(std::string(), 0, 2));
}

TEST(FieldInfoList, NumberingOnAdd) {
  struct Added {
    const char* name;
    std::int32_t section;
    bool visible;
    rCol col;
    std::int32_t visibleIndex;
  };
  // Field numbers restart at 0 in each section, while visible indexes run on across sections and
  // skip hidden fields. C is the third field of section 0, so number 2, but only the second
  // visible one, so index 2. G shows that a section may be left out: 3 follows 1.
  const Added added[] = {
      {"A", 0, true, {0, 0, 0}, 1},
      {"B", 0, false, {0, 0, 1}, -1},
      {"C", 0, true, {0, 0, 2}, 2},
      {"D", 1, true, {1, 0, 0}, 3},
      {"E", 1, true, {1, 0, 1}, 4},
      // Added later with section 0: takes the largest section so far.
      {"F", 0, true, {1, 0, 2}, 5},
      {"G", 3, false, {3, 0, 0}, -1},
  };
  TTabrixFieldInfoList fl;
  for (const auto& a : added) {
    TTabrixFieldInfo* f = fl.Add(Field(a.name, a.section, a.visible));
    EXPECT_EQ(f->Col(), a.col) << a.name;
    EXPECT_EQ(f->VisibleIndex(), a.visibleIndex) << a.name;
  }
  EXPECT_EQ(fl.MaxSection(), 3);
  EXPECT_EQ(fl.MaxVisibleIndex(), 5);
  // The field passed in does not count itself. Section 0 gives 2 because of C, whereas G is alone
  // in section 3 and gives -1.
  EXPECT_EQ(fl.MaxFieldOfSection(*fl[0]), 2);
  EXPECT_EQ(fl.MaxFieldOfSection(*fl[6]), -1);
  EXPECT_EQ(Names(fl.FieldsOfSection(1)), "D E F ");
  // The lookup by name ignores case here; ByName below does so only when its second argument is
  // false.
  EXPECT_EQ(fl.IdxByName("e"), 4);
  EXPECT_EQ(fl.IdxByName("x"), -1);
  EXPECT_EQ(fl.IdxByColIdx((rCol{1, 0, 2}).ToIdx()), 5);
  EXPECT_EQ(fl.ByName("e", true), nullptr);
  EXPECT_EQ(fl.ByName("e", false), fl[4]);

  // An appender started on a list that has fields goes on with its numbering.
  for (std::size_t first = 0; first <= 3; ++first) {
    TTabrixFieldInfoList al;
    // The first entries go in through Add and the rest through the appender, so that it starts on
    // an empty list and also on lists that already hold a hidden field. The numbers expected are
    // the same as with Add alone.
    for (std::size_t i = 0; i < first; ++i) al.Add(Field(added[i].name, added[i].section, added[i].visible));
    TTabrixFieldInfoList::tAppender append(al);
    for (std::size_t i = first; i < std::size(added); ++i) {
      const TTabrixFieldInfo* f = append.Add(Field(added[i].name, added[i].section, added[i].visible));
      EXPECT_EQ(f->Col(), added[i].col) << added[i].name << " after " << first;
      EXPECT_EQ(f->VisibleIndex(), added[i].visibleIndex) << added[i].name << " after " << first;
    }
  }

  // A list of references neither numbers nor frees.
  TTabrixFieldInfoList refs(true);
  // E keeps the column it got in fl, although it is the first entry here.
  refs.AddRef(fl[4]);
  EXPECT_EQ(refs[0]->Col(), (rCol{1, 0, 1}));
  // Add would hand over ownership, which a list of references cannot take.
  EXPECT_THROW(refs.Add(Field("X")), std::logic_error);
  // Drops the pointers only. The next line reads E through its owner to show that it still exists.
  refs.ClearData();
  EXPECT_EQ(fl[4]->DisplayName(), "E");
}

TEST(FieldInfoList, SetVisibleNames) {
  struct Case {
    std::vector<std::string> names;
    const char* expected;
  };
  // Names found take positions 1, 2 and so on in the order given; the other fields are hidden and
  // numbered after them in list order. For "C", "x", "A" this gives C 1 and A 2, with no position
  // used up by "x", and then B 3.
  const Case cases[] = {
      {{"B", "A"}, "A+2 B+1 C-3 "},      {{}, "A-1 B-2 C-3 "},
      {{"C", "x", "A"}, "A+2 B-3 C+1 "},  // unknown names are skipped
      {{"b", "A"}, "A+1 B-2 C-3 "},       // exact case only
      {{"B", "B", "C"}, "A-3 B+1 C+2 "},  // a repeated name keeps its first position
  };
  for (const auto& c : cases) {
    TTabrixFieldInfoList fl;
    AddABC(fl);
    fl.SetVisibleNames(c.names, true);
    EXPECT_EQ(VisibleIndexes(fl), c.expected);
  }
  TTabrixFieldInfoList fl;
  AddABC(fl);
  fl.SetVisibleNames({"C", "A"});
  // The stale entry shows that GetVisibleNames replaces the contents of its argument instead of
  // appending to them.
  tFieldNames names{{"old", nullptr}};
  fl.GetVisibleNames(names);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], (std::pair<std::string, TTabrixFieldInfo*>("C", fl[2])));
  EXPECT_EQ(names[1].first, "A");
  // The hidden B sits at 3 behind C and A. LastVisibleIndex counts it, MaxVisibleIndex looks at
  // visible fields only.
  EXPECT_EQ(fl.LastVisibleIndex(), 3);
  EXPECT_EQ(fl.MaxVisibleIndex(), 2);
}

TEST(FieldInfoList, SortAndGroupNames) {
  TTabrixFieldInfoList fl;
  AddABC(fl);
  // Set before the sort names are given, to show that SetSortnames touches the indexes but not the
  // directions.
  fl[0]->SetSortOrderdesc(true);
  fl.SetSortnames({"C", "A"});
  EXPECT_EQ(Names(fl.FieldsOfSort()), "C A ");
  EXPECT_TRUE(fl[0]->SortOrderdesc());  // directions stay
  tFieldNames sorted;
  fl.GetSortNames(sorted);
  EXPECT_EQ(sorted.size(), 2u);

  // An unknown name raises after the names before it took their indexes.
  try {
    fl.SetSortnames({"B", "Nix", "A"});
    ADD_FAILURE();
  } catch (const tTabrixError& e) {
    EXPECT_STREQ(e.what(), "Das Feld Nix wurde nicht gefunden!");
  }
  // The old indexes (C 0, A 1) were cleared before the first lookup. B then got 0, and A, which
  // comes after the unknown name, was not reached.
  EXPECT_EQ(std::tuple(fl[0]->SortIndex(), fl[1]->SortIndex(), fl[2]->SortIndex()), std::tuple(-1, 0, -1));

  EXPECT_FALSE(fl.HasGroupd());
  fl.SetGroupNames({"B", "C"});
  EXPECT_TRUE(fl.HasGroupd());
  std::vector<std::string> groups;
  fl.GetGroupNames(groups);
  EXPECT_EQ(groups, (std::vector<std::string>{"B", "C"}));
  EXPECT_THROW(fl.SetGroupNames({"Q"}), tTabrixError);
  // Here too the old names are cleared first, so a failed call leaves the list without groups
  // rather than with B and C.
  EXPECT_FALSE(fl.HasGroupd());
}

TEST(FieldInfoList, FieldsOfVisibleOrder) {
  TTabrixFieldInfoList fl;
  fl.Add(Field("A"));
  fl.Add(Field("B"));
  fl.Add(Field("C", 1));
  // Hidden, so it must not turn up in FieldsOfVisible.
  fl.Add(Field("D", 1, false));
  // Equal positions are ordered by section, then field number.
  fl.SetVisibleNames({"C", "A", "B"});
  EXPECT_EQ(Names(fl.FieldsOfVisible()), "C A B ");
  // Equal positions (from a layout) are ordered by section, then field number.
  TTabrixFieldInfoList same;
  same.Add(Field("A"));
  same.Add(Field("B", 1));
  same.Add(Field("C", 1));
  // Three entries that each claim position 1, in the order C, B, A, which SetVisibleNames would
  // not produce. The order expected below is thus neither that of the stream nor decided by the
  // position.
  ReadLayout(same, Header(1, 3) + FirstPositionEntry("C") + FirstPositionEntry("B") + FirstPositionEntry("A"), true);
  EXPECT_EQ(VisibleIndexes(same), "A+1 B+1 C+1 ");
  EXPECT_EQ(Names(same.FieldsOfVisible()), "A B C ");
}

TEST(FieldInfoList, SectionNames) {
  TTabrixFieldInfoList fl;
  // Naming section 2 of an empty list leaves sections 0 and 1 with empty names, and asking beyond
  // the end gives an empty name as well.
  fl.SetSectionName(2, "Ort");
  EXPECT_EQ(fl.SectionName(0), "");
  EXPECT_EQ(fl.SectionName(2), "Ort");
  EXPECT_EQ(fl.SectionName(7), "");
  fl.Add(Field("A"));
  fl.Add(Field("B", 1));
  // The name goes to the largest section that has fields, which is 1, and not behind the already
  // named section 2.
  fl.AddSectionName("Zeile");
  EXPECT_EQ(fl.SectionName(1), "Zeile");
  std::vector<std::pair<std::string, std::int32_t>> names;
  fl.GetSectionNames(names);
  EXPECT_EQ(names, (std::vector<std::pair<std::string, std::int32_t>>{{"", 0}, {"Zeile", 1}, {"Ort", 2}}));
  // Replaces the whole set of names, so "Zeile" at section 1 is gone.
  fl.DefineSectionNames({"x"});
  EXPECT_EQ(fl.SectionName(1), "");
  fl.ClearData();
  EXPECT_EQ(fl.Count(), 0);
  EXPECT_EQ(fl.SectionName(0), "");
}

TEST(FieldInfoList, CloneAndAssignKeepTheColumnOrder) {
  TTabrixFieldInfoList fl;
  AddABC(fl);
  fl.Add(Field("D", 1, false));
  fl.DefineSectionNames({"Zeile", "Ort"});
  fl.SetVisibleNames({"C", "A", "B"});
  // Set only to show below that a clone does not take the alias along.
  fl[1]->SetAlias("Bee");
  fl[2]->SetSortIndex(0);

  auto clone = fl.Clone();
  EXPECT_EQ(VisibleIndexes(*clone), VisibleIndexes(fl));
  EXPECT_EQ(Names(clone->FieldsOfVisible()), "C A B ");
  EXPECT_EQ(clone->SectionName(1), "Ort");
  EXPECT_EQ((*clone)[3]->Col(), (rCol{1, 0, 0}));
  EXPECT_EQ((*clone)[2]->SortIndex(), 0);
  EXPECT_EQ((*clone)[1]->Alias(), "");
  // The clone owns fields of its own, so later changes to it do not reach fl.
  EXPECT_NE((*clone)[0], fl[0]);

  TTabrixFieldInfoList other;
  // Assign has to remove this field; if it stayed, the two index strings below would differ.
  other.Add(Field("Z"));
  other.Assign(fl);
  EXPECT_EQ(VisibleIndexes(other), VisibleIndexes(fl));
  EXPECT_EQ(other.SectionName(0), "Zeile");
}

TEST(FieldLayout, RoundTrip) {
  TTabrixFieldInfoList fl;
  AddABC(fl);
  fl.Add(Field("D", 1, true, T::aFloat));
  fl.SetVisibleNames({"D", "B"});
  fl.SetSortnames({"B", "D"});
  fl.SetGroupNames({"A"});
  fl[3]->SetSortOrderdesc(true);
  fl[3]->SetFormat(4);
  // A negative width checks that the sign survives the stream.
  fl[3]->SetDisplaySize(-7);
  fl[0]->SetEditable(true);
  fl[0]->SetGroupFuncs({TTabrixGroupFunction::afCount, TTabrixGroupFunction::afCust});
  const std::string saved = Layout(fl);
  EXPECT_EQ(saved.substr(0, 4), "\x02\x01\x02\x04");  // version 1, four fields

  TTabrixFieldInfoList back;
  AddABC(back);
  back.Add(Field("D", 1, true, T::aFloat));
  ReadLayout(back, saved, true);
  // Comparing the bytes of a second save covers every attribute that a layout holds, including
  // those not checked one by one below.
  EXPECT_EQ(Layout(back), saved);
  EXPECT_EQ(Names(back.FieldsOfVisible()), "D B ");
  // Section and field number come from the list being read into, format 4 comes from the layout.
  EXPECT_EQ(back[3]->Col(), (rCol{1, 4, 0}));
  EXPECT_EQ(back[0]->GroupFuncs(), fl[0]->GroupFuncs());
}

TEST(FieldLayout, UnknownFieldsSkippedOrRaised) {
  TTabrixFieldInfoList saved;
  for (const char* n : {"A", "Gone", "C"}) saved.Add(Field(n));
  // Stores sort indexes C 0, Gone 1 and A 2.
  saved.SetSortnames({"C", "Gone", "A"});
  saved[0]->SetDisplaySize(11);
  saved[2]->SetDisplaySize(33);
  const std::string layout = Layout(saved);

  TTabrixFieldInfoList fl;
  AddABC(fl);
  fl[1]->SetDisplaySize(22);
  ReadLayout(fl, layout, false);
  // Every known entry applied; B, not in the layout, keeps its state.
  EXPECT_EQ(std::tuple(fl[0]->DisplaySize(), fl[1]->DisplaySize(), fl[2]->DisplaySize()), std::tuple(11, 22, 33));
  // Stored indexes are applied as they are: with Gone skipped, A keeps 2 and the gap at 1 is not
  // closed.
  EXPECT_EQ(std::tuple(fl[0]->SortIndex(), fl[1]->SortIndex(), fl[2]->SortIndex()), std::tuple(2, -1, 0));

  TTabrixFieldInfoList strict;
  AddABC(strict);
  try {
    ReadLayout(strict, layout, true);
    ADD_FAILURE();
  } catch (const tTabrixError& e) {
    EXPECT_STREQ(e.what(), "Das Feld Gone wurde nicht gefunden!");
  }
  EXPECT_EQ(strict[0]->DisplaySize(), 11);  // read before the failure
  // The entry of C comes after Gone and was not reached, so the default width of a string field
  // remains.
  EXPECT_EQ(strict[2]->DisplaySize(), 150);
}

TEST(FieldLayout, KeepsTheFieldNumbersOfTheRecordClass) {
  // Saved when B was field 0; the record class now has A before it.
  TTabrixFieldInfoList old;
  old.Add(Field("B"));
  const std::string layout = Layout(old);
  TTabrixFieldInfoList fl;
  fl.Add(Field("A"));
  fl.Add(Field("B", 0, true, T::aDatetime, 0));
  // Entries are matched by name, so B is found although it has moved to second place.
  ReadLayout(fl, layout, true);
  // Taking over the number 0 from the time of saving would make B answer for the column of A.
  EXPECT_EQ(fl[1]->Col(), (rCol{0, 0, 1}));
}

TEST(FieldLayout, DamagedStreamsFail) {
  TTabrixFieldInfoList fl;
  AddABC(fl);
  const std::string good = Layout(fl);

  // Version check comes before anything is changed.
  TTabrixFieldInfoList target;
  AddABC(target);
  target[0]->SetDisplaySize(5);
  try {
    // The entries behind the wrong version are valid, so only the version can cause the failure.
    // The width 5 set above would become 150 if any entry of A were applied.
    ReadLayout(target, Header(2, 3) + good.substr(4), false);
    ADD_FAILURE();
  } catch (const tTabrixError& e) {
    EXPECT_STREQ(e.what(), "Versionsfehler! Es wird Version 1 ben\xC3\xB6tigt");
  }
  EXPECT_EQ(target[0]->DisplaySize(), 5);

  // Cut at every byte: a read error, never a crash; each entry applied whole or not at all.
  TTabrixFieldInfoList source;
  AddABC(source);
  source.SetSortnames({"A", "B", "C"});
  // Gives each field a width other than the default 150 (11, 22, 33), so that an applied entry can
  // be told from an untouched field.
  for (int i = 0; i < 3; ++i) source[i]->SetDisplaySize(11 * (i + 1));
  const std::string sorted = Layout(source);
  for (std::size_t cut = 0; cut < sorted.size(); ++cut) {
    TTabrixFieldInfoList t;
    AddABC(t);
    EXPECT_THROW(ReadLayout(t, sorted.substr(0, cut), false), tTabrixReadError) << cut;
    // Both sides must be true (entry not applied) or both false (applied). An entry cut between
    // its width and its sort index would show up as a field with only one of them changed.
    for (const TTabrixFieldInfo* f : t) EXPECT_EQ(f->DisplaySize() == 150, f->SortIndex() == -1) << cut;
  }

  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string wrongBool = good;
  // The header takes 4 bytes, the name "A" 3 (type, length, character) and the width 150 another
  // 3, as it needs two bytes after its type. Index 10 is therefore the type byte of Editable.
  wrongBool[4 + 3 + 3] = '\x02';  // Editable of A (after "A" and its width 150) as an integer
  // Counts and lengths that promise more than the stream holds must end in a read error, just like
  // values of the wrong type.
  const Case cases[] = {
      {"string for the version", "\x06\x01x"},
      {"count missing", Header(1, 0).substr(0, 2)},
      {"absurd count", Header(1, 2147483647) + good.substr(4)},
      {"count one too many", Header(1, 4) + good.substr(4)},
      {"integer for a name", Header(1, 1) + "\x02\x01"},
      {"integer for a Boolean", wrongBool},
      {"absurd name length", Header(1, 1) + std::string("\x14\xFF\xFF\xFF\x7F", 5)},
      {"format out of range",
       [] {
         tTabrixWriter w;
         // A complete entry for A written by hand, valid up to the format 40000, which is beyond
         // the 32767 that a signed 16-bit number can hold. If the layout gains or loses an
         // attribute, this sequence has to follow.
         w.WriteInteger(1), w.WriteInteger(1), w.WriteString("A"), w.WriteInteger(10), w.WriteBoolean(false),
             w.WriteBoolean(true), w.WriteInt64(0), w.WriteBoolean(true);
         for (int i = 0; i < 3; ++i) w.WriteInteger(1);
         w.WriteBoolean(false), w.WriteInteger(40000);
         for (int i = 0; i < 7; ++i) w.WriteBoolean(false);
         return w.TakeData();
       }()},
  };
  for (const auto& c : cases) {
    TTabrixFieldInfoList t;
    AddABC(t);
    // Unknown names are allowed here, so the exception can only come from the damage.
    EXPECT_THROW(ReadLayout(t, c.bytes, false), tTabrixReadError) << c.what;
  }

  // A negative count reads no entry.
  TTabrixFieldInfoList t;
  AddABC(t);
  ReadLayout(t, Header(1, -5), true);
  EXPECT_EQ(t[0]->DisplaySize(), 150);
}

TEST(DetailInfo, IndexesFollowTheList) {
  TTabrixDetailInfoList dl;
  TTabrixDetailInfo loose("x", true, TTabrixDetailTypes::aMasterMaster);
  // A detail info has no index until a list takes it in.
  EXPECT_EQ(loose.DetailIndex(), -1);
  dl.Add("Details", true, TTabrixDetailTypes::aMasterDetail);
  dl.Add("Positionen", false, TTabrixDetailTypes::aMasterMaster);
  dl.Insert(0, std::make_unique<TTabrixDetailInfo>("Kopf", false, TTabrixDetailTypes::aMasterDetail));
  // The insertion at the front moved "Positionen" from 1 to 2; the deletion below moves it back to
  // 1. The index follows the position and is not fixed when the entry is added.
  EXPECT_EQ(dl[2]->DetailIndex(), 2);
  dl.Delete(0);
  EXPECT_EQ(dl[1]->DisplayName(), "Positionen");
  EXPECT_EQ(dl[1]->DetailIndex(), 1);
  auto c = dl.Clone();
  ASSERT_EQ(c->Count(), 2);
  EXPECT_EQ(std::tuple((*c)[0]->DisplayName(), (*c)[0]->IsDefault(), (*c)[1]->DetailType(), (*c)[1]->DetailIndex()),
            std::tuple(std::string("Details"), true, TTabrixDetailTypes::aMasterMaster, 1));
  EXPECT_THROW(dl.Delete(5), std::out_of_range);
}

TEST(FormatFieldValue, ByTypeAndFormat) {
  const rLocaleInfo de = rLocaleInfo::German(), en = rLocaleInfo::English();
  // 2026-12-15 (a Tuesday) 08:58:52.
  const double when = EncodeDate(2026, 12, 15) + (8 * 3600 + 58 * 60 + 52) / 86400.0;
  const double midnight = EncodeDate(2026, 12, 15);
  struct Case {
    T type;
    std::int32_t format;
    tVariant value;
    const char* german;
    const char* english;
  };
  // Date formats 1 to 6 and 10 use dots in both languages, while 0 and 7 follow the locale. Halves
  // round away from zero: -0.5 gives -1 and 0.125 gives 0,13. A result that rounds to zero loses
  // its minus sign. Format 3 of a float keeps four significant digits. Text is formatted only if
  // it reads as a number in that locale: "1,5" becomes "1,50" in German and stays as it is in
  // English. A number too large for a date is shown as a number.
  const Case cases[] = {
      {T::aInteger, 0, tVariant::Null(), "", ""},
      {T::aInteger, 0, tVariant(1234567), "1.234.567", "1,234,567"},
      {T::aInteger, 0, tVariant(-1234), "-1.234", "-1,234"},
      {T::aInteger, 0, tVariant(std::int64_t{9223372036854775807}), "9.223.372.036.854.775.807",
       "9,223,372,036,854,775,807"},
      {T::aInteger, 1, tVariant(1234567), "1234567", "1234567"},
      {T::aInteger, 2, tVariant(12.5), "12", "12"},
      {T::aInteger, 0, tVariant("abc"), "abc", "abc"},
      {T::aFloat, 4, tVariant(1234.5), "1.234,50 \xE2\x82\xAC", "1,234.50 \xE2\x82\xAC"},
      {T::aFloat, 0, tVariant(1234.5), "1.234,50", "1,234.50"},
      {T::aFloat, 1, tVariant(1234.5), "1.235", "1,235"},
      {T::aFloat, 1, tVariant(-0.5), "-1", "-1"},
      {T::aFloat, 2, tVariant(1234.5), "1.234,5000", "1,234.5000"},
      {T::aFloat, 3, tVariant(1234.5), "1235", "1235"},
      {T::aFloat, 3, tVariant(0.000123456), "0,0001235", "0.0001235"},
      {T::aFloat, 3, tVariant(12345.6), "1,235E+04", "1.235E+04"},
      {T::aFloat, 5, tVariant(12.25), "12,3 %", "12.3 %"},
      {T::aFloat, 9, tVariant(0.125), "0,13", "0.13"},
      {T::aFloat, 0, tVariant(-0.001), "0,00", "0.00"},
      {T::aFloat, 0, tVariant(1e20), "100.000.000.000.000.000.000,00", "100,000,000,000,000,000,000.00"},
      {T::aFloat, 0, tVariant(7), "7,00", "7.00"},
      {T::aFloat, 0, tVariant("1,5"), "1,50", "1,5"},
      {T::aDatetime, 1, tVariant(tDateTime{0}), "", ""},
      {T::aDatetime, 1, tVariant(tDateTime{when}), "15.12.2026", "15.12.2026"},
      {T::aDatetime, 2, tVariant(tDateTime{when}), "08:58", "08:58"},
      {T::aDatetime, 3, tVariant(tDateTime{when}), "15.12.26", "15.12.26"},
      {T::aDatetime, 4, tVariant(tDateTime{when}), "15.12.26 08:58", "15.12.26 08:58"},
      {T::aDatetime, 5, tVariant(tDateTime{when}), "15.12.2026 08:58", "15.12.2026 08:58"},
      {T::aDatetime, 6, tVariant(tDateTime{when}), "15.12.2026 08:58:52", "15.12.2026 08:58:52"},
      {T::aDatetime, 10, tVariant(tDateTime{when}), "Di 15.12.2026 08:58:52", "Tue 15.12.2026 08:58:52"},
      {T::aDatetime, 0, tVariant(tDateTime{when}), "15.12.2026 08:58:52", "12/15/2026 08:58:52"},
      {T::aDatetime, 7, tVariant(tDateTime{midnight}), "15.12.2026", "12/15/2026"},
      {T::aDatetime, 1, tVariant(when), "15.12.2026", "15.12.2026"},
      {T::aDatetime, 1, tVariant("15.12.2026"), "15.12.2026", "15.12.2026"},
      {T::aDatetime, 1, tVariant("morgen"), "morgen", "morgen"},
      {T::aDatetime, 1, tVariant(1e300), "1E+300", "1E+300"},
      {T::aString, 2, tVariant("x"), "x", "x"},
      {T::aString, 0, tVariant(2.5), "2,5", "2.5"},
      {T::aBoolean, 0, tVariant(true), "True", "True"},
      {T::aBoolean, 1, tVariant(false), "False", "False"},
  };
  for (const auto& c : cases) {
    // One field serves both locales, so the two results can differ only through the locale passed
    // in.
    TTabrixFieldInfo f("f", c.type, true, false, 0, 0, c.format);
    EXPECT_EQ(FormatFieldValue(c.value, f, de), c.german) << VariantToText(c.value, en) << " " << c.format;
    EXPECT_EQ(FormatFieldValue(c.value, f, en), c.english) << VariantToText(c.value, en) << " " << c.format;
  }
}

TEST(FormatFieldValue, EnvironmentLocaleIsUsable) {
  // Whatever the environment says (LC_ALL may name a locale that is not installed).
  const rLocaleInfo& li = rLocaleInfo::Default();
  EXPECT_FALSE(li.DecimalSeparator.empty());
  // Equal separators would make a number such as 1.500 ambiguous.
  EXPECT_NE(li.DecimalSeparator, li.ThousandSeparator);
  TTabrixFieldInfo f("f", T::aFloat);
  // Without a locale argument the default one applies. The expected text is built from its
  // separator, so the test holds in any environment.
  EXPECT_EQ(FormatFieldValue(tVariant(1.5), f), "1" + li.DecimalSeparator + "50");
}
