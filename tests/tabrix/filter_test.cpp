// The filter language: lexing, parse errors, evaluation over a list, masks, the generic
// evaluator, and filter texts of any shape.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <vector>

#include "support/tabrix_test_record.h"
#include "tabrix/evaluator.h"
#include "tabrix/filter_parser.h"

using namespace velmora::tabrix;
using velmora::test::CsvCol;
using velmora::test::tCsvRow;
using velmora::test::tCsvTable;

namespace {

// Ids 1..5 in PLZ. Dates: 45000 is 15.03.2023, 44000 is 18.06.2020.
void Fill(tCsvTable& t) {
  // Arguments run Name, Menge, Preis, Datum, Aktiv, Ort.Ort, Ort.PLZ. A zero number or date counts
  // as null in the filter, so record 3 has no Menge, and records 2 and 5 have no Preis. The
  // expected id lists below depend on these values.
  t.Add(new tCsvRow("Obermeier", 5, 2.5, 45000, true, "Bonn", 1));
  t.Add(new tCsvRow("MEIER", 12, 0.0, 44000, false, "K\xC3\xB6ln", 2));
  t.Add(new tCsvRow("Meier", 0, 10.0, 0, true, "Aachen", 3));
  t.Add(new tCsvRow("Maaier", 100, 1234.5, 45000.5, false, "Bonn", 4));
  t.Add(new tCsvRow("a\"b", 7, 0.0, 0, false, "x\\y", 5));
}

// Joins the Ort.PLZ of the rows now in the table, in table order and without a separator, so "245"
// means records 2, 4 and 5. That reads clearly only while the ids have one digit.
std::string Ids(const tCsvTable& t) {
  std::string s;
  for (std::int64_t r = 0; r < t.Count(); ++r) s += std::to_string(t.GetValue(r, CsvCol(1, 1)).AsInteger());
  return s;
}

// A table with German number and date texts, whatever the process locale.
class Filter : public ::testing::Test {
 protected:
  void SetUp() override {
    fLocale = rLocaleInfo::German();
    t.SetLocale(&fLocale);
    Fill(t);
  }
  // The rows come from new in Fill and the added rows of some tests, so every fixture test ends by
  // clearing the table.
  void TearDown() override { t.ClearData(); }

  // SetFilter throws on a bad expression, so Ids runs only for a filter that was accepted.
  std::string Filtered(const std::string& expr) {
    t.SetFilter(expr);
    return Ids(t);
  }

  // Declared before the table, and so destroyed after it, because SetUp hands the table this
  // object's address.
  rLocaleInfo fLocale;
  tCsvTable t;
};

TEST(FilterLexer, Tokens) {
  struct Case {
    const char* text;
    std::vector<tLexem> lexems;
    std::vector<std::string> words;  // texts of variables and literals, in order
  };
  using L = tLexem;
  // The expected words leave out comparators and operators, whose values are checked separately
  // after the loop.
  const Case cases[] = {
      {"a!=b<>c", {L::lVariable, L::lComperator, L::lVariable, L::lComperator, L::lVariable}, {"a", "b", "c"}},
      {"a<=b>=c<d>e",
       {L::lVariable, L::lComperator, L::lVariable, L::lComperator, L::lVariable, L::lComperator, L::lVariable,
        L::lComperator, L::lVariable},
       {"a", "b", "c", "d", "e"}},
      // "%" and a lone "!" end a word and start the next; tabs and quotes belong to words.
      {"ab%cd!ef", {L::lVariable, L::lVariable, L::lVariable}, {"ab", "%cd", "!ef"}},
      {"a\tb x\"y\"", {L::lVariable, L::lVariable}, {"a\tb", "x\"y\""}},
      // Escapes take the next character, delimiters and backslashes too.
      {"a\\ b\\\\c\\", {L::lVariable}, {"a b\\c"}},
      {"\"q\\\"\\\\\" \"open", {L::lLiteral, L::lLiteral}, {"q\"\\", "open"}},
      {" ( NoT ) \r\n and OR like",
       {L::lOpen, L::lNotOperator, L::lClose, L::lOperator, L::lOperator, L::lComperator},
       {}},
      {"", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    tLexer lx;
    lx.Init(c.text);
    std::vector<tLexem> got;
    std::vector<std::string> words;
    // Init alone yields no lexeme: NextLexem has to run before Lexem() is read, also for the first
    // one. An empty text gives lEOF at once, so both lists stay empty.
    for (lx.NextLexem(); lx.Lexem() != L::lEOF; lx.NextLexem()) {
      got.push_back(lx.Lexem());
      if (lx.Lexem() == L::lVariable || lx.Lexem() == L::lLiteral) words.push_back(lx.Val().Wert.AsString());
    }
    EXPECT_EQ(got, c.lexems);
    EXPECT_EQ(words, c.words);
  }
  // The kinds compared above cannot tell one comparator from another. This second pass reads the
  // value behind each lexeme: "<>" and "!=" must give the same comparator, and keywords work in
  // either case.
  tLexer lx;
  lx.Init("<> != LIKE and or");
  const tComperator comps[] = {tComperator::cmpNotEqual, tComperator::cmpNotEqual, tComperator::cmpLike};
  for (tComperator c : comps) {
    lx.NextLexem();
    EXPECT_EQ(lx.Val().Comp, c);
  }
  lx.NextLexem();
  EXPECT_EQ(lx.Val().Op, tOperator::opAND);
  lx.NextLexem();
  EXPECT_EQ(lx.Val().Op, tOperator::opOR);
}

TEST(FilterParser, TreeShape) {
  tParser p;
  p.Parse("A = \"1\" OR NOT (B LIKE C) x y");
  const tSymbol* root = p.root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Typ(), tSymbolTyp::sAusdruck);
  EXPECT_EQ(root->Level(), 1);
  ASSERT_EQ(root->ChildCount(), 3u);  // condition, operator, NOT; the trailing words ignored
  EXPECT_EQ(root->Child(0)->Typ(), tSymbolTyp::sBedingung);
  EXPECT_EQ(root->Child(1)->Val().Op, tOperator::opOR);
  const tSymbol* no = root->Child(2);
  ASSERT_EQ(no->Typ(), tSymbolTyp::sNotOperator);
  ASSERT_EQ(no->ChildCount(), 1u);
  const tSymbol* inner = no->Child(0);
  EXPECT_EQ(inner->Typ(), tSymbolTyp::sAusdruck);
  ASSERT_EQ(inner->ChildCount(), 1u);
  const tSymbol* cond = inner->Child(0);
  ASSERT_EQ(cond->ChildCount(), 3u);
  EXPECT_EQ(cond->Child(0)->Val().Wert, tVariant("B"));
  EXPECT_EQ(cond->Child(1)->Val().Comp, tComperator::cmpLike);
  EXPECT_EQ(cond->Child(2)->Typ(), tSymbolTyp::sVariable);
  // Each step down adds one level: root 1, NOT 2, bracketed expression 3, condition 4, its
  // operands 5.
  EXPECT_EQ(cond->Child(2)->Level(), 5);
  EXPECT_EQ(cond->Child(2)->Parent(), cond);
  // Twelve symbols: the root, the first condition with its three parts, OR, NOT, the inner
  // expression, and the second condition with its three parts. The trailing words x and y add
  // none.
  EXPECT_EQ(p.Symbole().size(), 12u);

  tParser copy;
  // Copying a parser copies the flat list of symbols but does not rebuild the links between them,
  // so the copied root has its type and no children.
  copy.assign(p);
  ASSERT_EQ(copy.Symbole().size(), 12u);
  EXPECT_EQ(copy.root()->Typ(), tSymbolTyp::sAusdruck);
  EXPECT_EQ(copy.root()->ChildCount(), 0u);  // no child links

  tSymbol s(tSymbolTyp::sLiteral, nullptr);
  // With true, the symbol also takes over the direct children, but one level only: the copied NOT
  // has lost the expression below it.
  s.assign(*root, true);
  EXPECT_EQ(s.Typ(), tSymbolTyp::sAusdruck);
  ASSERT_EQ(s.ChildCount(), 3u);
  EXPECT_EQ(s.Child(2)->Typ(), tSymbolTyp::sNotOperator);
  EXPECT_EQ(s.Child(2)->ChildCount(), 0u);
  s.Clear();
  // After Clear there is no child list at all, rather than an empty one.
  EXPECT_EQ(s.Childs(), nullptr);

  // An empty text is no error. It drops the earlier tree and leaves no root, which an evaluator
  // takes as true for every record.
  p.Parse("");
  EXPECT_EQ(p.root(), nullptr);
}

TEST_F(Filter, Evaluation) {
  struct Case {
    const char* expr;
    const char* ids;
  };
  // Some results worked out: "Name = Meier OR Name = MEIER AND Menge > 10" first collects 2 and 3,
  // then keeps only 2, as 12 > 10 and record 3 has null. Date 45000.5 is noon on 15.03.2023, so
  // only record 4 lies after 10:00, while 45000 is midnight. "Menge > Ort.PLZ" compares 5>1, 12>2,
  // null>3, 100>4 and 7>5, which leaves 1245. "=" heeds case where LIKE does not.
  const Case cases[] = {
      {"", "12345"},
      {"Name = \"Meier\"", "3"},
      {"Name <> \"Meier\"", "1245"},
      {"Name != \"Meier\"", "1245"},
      // No precedence: (A OR B) AND C.
      {"Name = \"Meier\" OR Name = \"MEIER\" AND Menge > \"10\"", "2"},
      {"Name = \"MEIER\" AND Menge > \"10\" OR Name = \"Meier\"", "23"},
      {"Name = \"Meier\" OR (Name = \"MEIER\" AND Menge > \"10\")", "23"},
      {"NOT Name = \"Meier\"", "1245"},
      {"NOT NOT Name = \"Meier\"", "3"},
      {"NOT (Name = \"Meier\" or Name = \"MEIER\")", "145"},
      // Numbers: the literal converted; null below every value.
      {"Menge >= \"12\"", "24"},
      {"Menge < \"12\"", "135"},
      {"Menge <= \"5\"", "13"},
      {"Menge = \"7\"", "5"},
      {"Preis > \"2,5\"", "34"},
      {"Preis >= \"2,5\" AND Preis < \"1234,5\"", "13"},
      {"Datum >= \"15.03.2023\"", "14"},
      {"Datum > \"15.03.2023 10:00\"", "4"},
      // Field against field.
      {"Menge > Ort.PLZ", "1245"},
      {"Ort.Ort = Ort.Ort", "12345"},
      // LIKE: whole text, ignoring case; "%" as "*".
      {"Name LIKE \"%meier%\"", "123"},
      {"Name like \"M?ier\"", "23"},
      {"Name LIKE \"m*\"", "234"},
      {"Name LIKE \"[mn]?a*\"", "4"},
      {"Name LIKE \"[!m]*\"", "15"},
      {"Name LIKE \"[a-c]*\"", "5"},
      {"Name LIKE \"meier\"", "23"},
      {"Ort.Ort LIKE \"k\xC3\x96*\"", "2"},
      {"Menge LIKE \"1*\"", "24"},
      {"Name LIKE Name", "12345"},
      // Escapes and literal ends.
      {"Name = \"a\\\"b\"", "5"},
      {"Ort.Ort = \"x\\\\y\"", "5"},
      {"Na\\me = \"Meier\"", "3"},
      {"Name = \"Meier", "3"},
      {"Name = \"Meier\" Trailing words", "3"},
      {"\r\n(Name=\"Meier\")\nOR(Name=\"MEIER\")", "23"},
  };
  // All cases share one table, so each SetFilter also has to replace the filter of the case before
  // it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    EXPECT_EQ(Filtered(c.expr), c.ids);
    // The text is kept exactly as given, with its escapes, line breaks and ignored trailing words.
    EXPECT_EQ(t.Filter(), c.expr);
  }
}

TEST_F(Filter, Errors) {
  struct Case {
    std::string expr;
    const char* message;
  };
  // A literal may stand only on the right of a comparator. Blanks alone are an error although the
  // empty text is not, and field names heed case, so nAME is not Name. The two texts with 100000
  // levels must be refused by the depth check before recursion can use up the stack.
  const Case cases[] = {
      {"Name \"x\"", "Comperator erwartet"},
      {"Name AND", "Comperator erwartet"},
      {"(Name = \"1\"", ") erwartet"},
      {"((Name = \"1\") OR Name = \"2\"", ") erwartet"},
      {"= \"1\"", "Variable oder Literal erwartet"},
      {"\"1\" = Name", "Variable oder Literal erwartet"},
      {"Name =", "Variable oder Literal erwartet"},
      {"Name = (", "Variable oder Literal erwartet"},
      {"Name = \"1\" AND", "Variable oder Literal erwartet"},
      {"NOT", "Variable oder Literal erwartet"},
      {"  ", "Variable oder Literal erwartet"},
      {"Nix = \"1\"", "Das Feld Nix wurde nicht gefunden!"},
      {"Name = nAME", "Das Feld nAME wurde nicht gefunden!"},
      {std::string(100000, '('), "Ausdruck zu tief verschachtelt"},
      {[] {
         std::string s;
         for (int i = 0; i < 100000; ++i) s += "NOT ";
         return s + "Name = \"1\"";
       }(),
       "Ausdruck zu tief verschachtelt"},
  };
  for (const Case& c : cases) {
    // Cut to 40 characters, since two of the expressions are hundreds of thousands of characters
    // long.
    SCOPED_TRACE(c.expr.substr(0, 40));
    try {
      t.SetFilter(c.expr);
      ADD_FAILURE() << "no error";
    } catch (const tFilterError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // A rejected expression leaves the table unfiltered, with all five records visible.
    EXPECT_FALSE(t.Filtered());
    EXPECT_EQ(t.Count(), 5);
  }
  // Nesting up to the limit parses.
  std::string deep = std::string(99, '(') + "Name = \"Meier\"" + std::string(99, ')');
  // 99 brackets around one condition are still accepted, and they do not change its result.
  EXPECT_EQ(Filtered(deep), "3");

  // A literal that does not convert fails while filtering, each time.
  EXPECT_THROW(t.SetFilter("Menge > \"viele\""), tTabrixConvertError);
  EXPECT_THROW(t.SetFilter("Menge > \"viele\""), tTabrixConvertError);
  // The nested filter from above was in force before these calls, so a failed SetFilter also
  // removes an earlier filter.
  EXPECT_FALSE(t.Filtered());
}

TEST(FilterMask, Matches) {
  struct Case {
    const char* text;
    const char* mask;
    bool match;
  };
  // For "aXbYb" and "*a*b" the second star must not stop at the first b but stretch to the last
  // one. A reversed range such as [c-a] works like [a-c], a "-" at the end of a set is literal,
  // and so is a "[" that is never closed. In "[]]" the first "]" closes an empty set, which
  // matches nothing. "?" takes one character, not one byte, so it covers the two bytes of an
  // umlaut.
  const Case cases[] = {
      {"", "", true},          {"", "*", true},          {"a", "", false},      {"abc", "a*", true},
      {"abc", "*c", true},     {"abc", "*b", false},     {"abc", "a?c", true},  {"ac", "a?c", false},
      {"aXbYb", "*a*b", true}, {"aXbYc", "*a*b", false}, {"ABC", "abc", true},  {"b", "[a-c]", true},
      {"B", "[a-c]", true},    {"d", "[a-c]", false},    {"d", "[!a-c]", true}, {"-", "[a-]", true},
      {"c", "[c-a]", true},    {"[x", "[x", true},       {"x", "[", false},     {"\xC3\xA4rger", "\xC3\x84*", true},
      {"\xC3\xA4", "?", true}, {"]", "[]]", false},      {"a]", "[a]]", true},  {"a*", "*[*]", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesMask(c.text, c.mask), c.match) << '"' << c.text << "\" ~ \"" << c.mask << '"';
  }
  // A mask full of stars against a long text stays quick.
  EXPECT_FALSE(MatchesMask(std::string(20000, 'a'), std::string(200, '*') + "b"));
}

// The generic evaluator reads values through its events.
TEST(FilterEvaluator, Events) {
  tEvaluator e;
  try {
    // Parse already refuses to work without a getter, before anything is evaluated.
    e.Parse("A = \"1\"");
    ADD_FAILURE() << "no error";
  } catch (const tFilterError& x) {
    EXPECT_STREQ(x.what(), "Event OnGetValue wird ben\xC3\xB6tigt!");
  }
  std::map<std::int64_t, tVariant> row = {{1, tVariant(std::int32_t{5})}, {2, tVariant("x")}};
  // The getter holds the map by reference, so a later change to row shows in the next Evaluate
  // without parsing again.
  e.SetOnGetValue([&](std::int64_t idx) { return row[idx]; });
  // Called for a variable to tie its name to a column: A becomes field 1, any other name field 2,
  // matching the keys of row.
  e.SetOnPrepare([](tSymbol& s, const tRef& r) {
    tRef out = r;
    out.Col.Field = s.Val().Wert.AsString() == "A" ? 1 : 2;
    out.Prepared = true;
    return out;
  });
  e.Parse("A > \"4\" AND B = \"x\"");
  EXPECT_TRUE(e.Evaluate());
  // With 3 in place of 5, A > "4" turns false, and with it the whole AND.
  row[1] = tVariant(std::int32_t{3});
  EXPECT_FALSE(e.Evaluate());
  e.Parse("");
  // Without a tree there is no condition to fail, so the result is true.
  EXPECT_TRUE(e.Evaluate());
}

// Trees the parser never builds still fail with the walk's texts.
class tTreeEvaluator : public tEvaluator {
 public:
  // The getter returns the same text for every index, as these tests are about the shape of the
  // tree and not its values.
  tTreeEvaluator() {
    SetOnGetValue([](std::int64_t) { return tVariant("v"); });
  }
  // fSymbole owns the symbol, and the parent only gets a plain pointer to it. That pointer stays
  // valid when the vector grows, because the vector moves the unique_ptr and not the symbol. Make
  // the parent first.
  tSymbol* Make(tSymbolTyp typ, tSymbol* parent) {
    fSymbole.push_back(std::make_unique<tSymbol>(typ, parent));
    if (parent) parent->AddChild(fSymbole.back().get());
    return fSymbole.back().get();
  }
};

TEST(FilterEvaluator, MalformedTrees) {
  auto failsWith = [](tTreeEvaluator& e, const char* text) {
    try {
      e.Evaluate();
      ADD_FAILURE() << "no error";
    } catch (const tFilterError& x) {
      EXPECT_STREQ(x.what(), text);
    }
  };
  {
    // A literal directly below an expression, where only conditions, operators, NOT or nested
    // expressions may stand.
    tTreeEvaluator e;
    tSymbol* root = e.Make(tSymbolTyp::sAusdruck, nullptr);
    e.Make(tSymbolTyp::sLiteral, root);
    failsWith(e, "Ausdruck, Bedingung, Operator oder Not-Operator erwartet");
  }
  {
    tTreeEvaluator e;
    tSymbol* cond = e.Make(tSymbolTyp::sBedingung, e.Make(tSymbolTyp::sAusdruck, nullptr));
    e.Make(tSymbolTyp::sVariable, cond);
    e.Make(tSymbolTyp::sComperator, cond);
    // Two children fail the count check. Adding a third symbol of the wrong kind passes that check
    // and fails one step later, when the right-hand value is read.
    failsWith(e, "Eine Bedingung braucht 3 Symbole!");
    e.Make(tSymbolTyp::sOperator, cond);
    failsWith(e, "rVal ben\xC3\xB6tigt Variable oder Literal");
  }
}

TEST(FilterDefault, EveryListFiltersWithTheLanguage) {
  tCsvTable t;
  Fill(t);
  t.SetFilter("Ort.Ort = \"Bonn\"");
  EXPECT_EQ(Ids(t), "14");
  // No fixture here, so the test clears its table itself.
  t.ClearData();
}

// The generic evaluator with the locale of a list.
class tWalkingEvaluator : public tEvaluator {
 public:
  // Keeps only a reference, so the locale must outlive the evaluator. Without the override, a
  // literal like "2,5" might be converted by other rules than in the list.
  explicit tWalkingEvaluator(const rLocaleInfo& li) : fLocale(li) {}

 protected:
  const rLocaleInfo& Locale() const override { return fLocale; }

 private:
  const rLocaleInfo& fLocale;
};

// The test record without views of its cells: the list evaluator reads them all through
// GetValue.
class tCsvRowWithoutViews : public tCsvRow {
 public:
  explicit tCsvRowWithoutViews(const tCsvRow& r) : tCsvRow(r) {}
  // False means that this cell has no view. The view is left untouched, so the caller must not
  // read it.
  bool GetValueView(std::int64_t, tCellView&) const override { return false; }
};

// Texts of any shape end in a result or a filter error, never in a crash, a hang or another
// exception.
TEST_F(Filter, HostileTexts) {
  // Besides the words and signs of the language, the pieces hold a lone UTF-8 lead byte, a byte
  // that never occurs in UTF-8, and a null character. The latter is built with an explicit length
  // because "\0" as a C string would be empty.
  const std::string pieces[] = {"(",
                                ")",
                                " ",
                                "\"",
                                "\\",
                                "=",
                                "<",
                                ">",
                                "!",
                                "%",
                                "*",
                                "?",
                                "[",
                                "]",
                                "-",
                                "AND ",
                                "OR ",
                                "NOT ",
                                "LIKE ",
                                "Name",
                                "Menge",
                                "Preis",
                                "Datum",
                                "Ort.PLZ",
                                "\"1\"",
                                "\"x*\"",
                                "\t",
                                "\n",
                                "\xC3",
                                "\xFF",
                                std::string(1, '\0')};
  // The fixed seed makes a failure repeatable.
  std::mt19937 rng(20261215);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1), len(0, 40);
  std::uniform_int_distribution<int> byte(0, 255);
  // The list evaluator runs a program made from the tree; the generic evaluator walks the
  // tree. Both must give every record the same result or the same failure.
  const tCsvRow* current = nullptr;
  // Turns a result or an error into one string, "1", "0" or the message, so that a single
  // comparison covers both.
  auto outcome = [](auto&& evaluate) -> std::string {
    try {
      return evaluate() ? "1" : "0";
    } catch (const tTabrixError& e) {
      return e.what();
    }
  };
  // Runs one text through three evaluators: the list's own, the same one without cell views, and
  // the tree walk. A text the first refuses ends here. One it accepts must also parse in the other
  // two, whose calls stand outside the try.
  auto sameAsTheWalk = [&](const std::string& s) {
    tEvaluator4List list(t), withoutViews(t);
    tWalkingEvaluator walk(t.Locale());
    walk.SetOnGetValue([&](std::int64_t idx) { return current->GetValue(idx); });
    walk.SetOnPrepare([&](tSymbol& sym, const tRef& r) {
      tRef out = r;
      if (const TTabrixFieldInfo* f = t.FieldInfo()->ByName(sym.Val().Wert.AsString(), true)) out.Col = f->Col();
      return out;
    });
    try {
      list.Parse(s);
    } catch (const tTabrixError&) {
      return;
    }
    walk.Parse(s);
    withoutViews.Parse(s);
    for (const tCsvRow* r : t) {
      // The walk's getter reads its cells from current, so this must be set before walk.Evaluate
      // runs.
      current = r;
      const std::string result = outcome([&] { return list.Evaluate(*r); });
      EXPECT_EQ(result, outcome([&] { return walk.Evaluate(); })) << s;
      const tCsvRowWithoutViews copy(*r);
      EXPECT_EQ(result, outcome([&] { return withoutViews.Evaluate(copy); })) << s;
    }
  };
  // Catches only tTabrixError: any other exception leaves the test and fails it.
  auto tryText = [&](const std::string& s) {
    try {
      t.SetFilter(s);
      EXPECT_LE(t.Count(), 5);
    } catch (const tTabrixError&) {
      EXPECT_FALSE(t.Filtered());
    }
    sameAsTheWalk(s);
  };
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    const std::size_t n = len(rng);
    // Every fourth text is made of raw bytes, the others of language pieces, which get further
    // into the parser. A length of 0 occurs too.
    if (i % 4 == 0) {
      for (std::size_t k = 0; k < n; ++k) s += static_cast<char>(byte(rng));
    } else {
      for (std::size_t k = 0; k < n; ++k) s += pieces[pick(rng)];
    }
    tryText(s);
  }
  // Well-formed expressions of every shape, so that most of them reach evaluation.
  const char* fields[] = {"Name", "Menge", "Preis", "Datum", "Ort.Ort", "Ort.PLZ"};
  const char* comps[] = {"=", "<>", "<", ">=", "LIKE"};
  const char* literals[] = {"\"x\"", "\"5\"", "\"2,5\"", "\"M*\"", "\"abc\"", "\"\""};
  std::uniform_int_distribution<int> die(0, 5);
  // A std::function, because the lambda calls itself. Each level has one to three terms. From
  // depth 4 on, kind is always 0, so no more brackets open and the recursion ends.
  std::function<std::string(int)> expr = [&](int depth) {
    std::string e;
    const int terms = 1 + die(rng) % 3;
    for (int k = 0; k < terms; ++k) {
      if (k) e += die(rng) % 2 ? " AND " : " OR ";
      const int kind = depth > 3 ? 0 : die(rng);
      if (kind == 4) {
        e += "NOT ";
      } else if (kind == 5) {
        e += "(" + expr(depth + 1) + ")";
        continue;
      }
      e += std::string(fields[die(rng)]) + " " + comps[die(rng) % 5] + " " +
           (die(rng) == 0 ? fields[die(rng)] : literals[die(rng)]);
    }
    return e;
  };
  for (int i = 0; i < 3000; ++i) sameAsTheWalk(expr(0));
  // The length of 12 is needed because the text holds a null character, at which the constructor
  // without a length would stop.
  tryText(std::string("Name = \"a\0b\"", 12));
  // 50000 repeated openings must end in a filter error, not in an exhausted stack.
  for (const char* unit : {"(", "NOT ", "NOT (", "( NOT "}) {
    std::string s;
    for (int k = 0; k < 50000; ++k) s += unit;
    tryText(s + "Name = \"1\"");
  }
  // Wide instead of deep: 20001 conditions side by side on one level, which the nesting limit must
  // not reject.
  std::string wide;
  for (int k = 0; k < 20000; ++k) wide += "Name = \"1\" OR ";
  tryText(wide + "Menge > \"3\"");
  // No Name is "1", so only the last condition counts: Menge is 5, 12, 100 and 7 for these four,
  // and null for record 3.
  EXPECT_EQ(Ids(t), "1245");
}

// A random filter of up to maxTerms conditions on the test record's fields, joined by AND or
// OR, some negated (a few twice), compared with a literal or another field.
std::string RandomFilter(std::mt19937& rng, const std::vector<const char*>& literals, std::size_t maxTerms) {
  static const char* const fields[] = {"Name", "Menge", "Preis", "Datum", "Aktiv", "Ort.Ort", "Ort.PLZ"};
  static const char* const comps[] = {"=", "<>", "<", ">", "<=", ">=", "LIKE"};
  // Gives 0 to n - 1, so n must be at least 1. The same goes for maxTerms and the number of
  // literals.
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  std::string s;
  for (std::size_t k = 0, n = 1 + pick(maxTerms); k < n; ++k) {
    if (k) s += pick(2) ? " AND " : " OR ";
    // Two separate draws of 1 in 4 and 1 in 8, so about one condition in 32 gets a double NOT.
    if (pick(4) == 0) s += "NOT ";
    if (pick(8) == 0) s += "NOT ";
    s += std::string(fields[pick(std::size(fields))]) + " " + comps[pick(std::size(comps))] + " " +
         (pick(6) == 0 ? fields[pick(std::size(fields))] : literals[pick(literals.size())]);
  }
  return s;
}

// Cells seen in place are the cells GetValue gives, and filtering with them gives what
// filtering through GetValue gives, also for empty, zero (null) and Boolean cells and for
// literals that do not convert.
TEST_F(Filter, CellViewsAgreeWithGetValue) {
  // Adds what Fill lacks: empty texts, a PLZ of zero, and negative numbers and dates.
  t.Add(new tCsvRow("", 0, 0.0, 0, true, "", 0));
  t.Add(new tCsvRow("T", -3, -0.5, -1.25, false, "1", 99999));
  for (const tCsvRow* r : t) {
    for (std::int16_t section : {0, 1, 2})
      for (std::int16_t format : {0, 1, 4})
        for (std::int32_t field = 0; field <= 6; ++field) {
          const std::int64_t idx = CsvCol(field, section, format);
          tCellView view;
          // Section 0 has views up to fiAktiv, the other two sections for fields 0 and 1. The
          // format plays no part in whether a view exists, but the values must agree for each
          // format.
          const bool known = section == 0 ? field <= tCsvRow::fiAktiv : field <= 1;
          EXPECT_EQ(r->GetValueView(idx, view), known) << idx;
          if (known) {
            EXPECT_EQ(view.ToVariant(), r->GetValue(idx)) << idx;
          }
        }
  }
  const std::vector<const char*> literals = {"\"\"",           "\"T\"",  "\"0\"",     "\"-3\"",  "\"2,5\"",
                                             "\"15.03.2023\"", "\"M*\"", "\"Meier\"", "\"true\""};
  std::mt19937 rng(4711);
  for (int i = 0; i < 2000; ++i) {
    const std::string s = RandomFilter(rng, literals, 3);
    tEvaluator4List views(t), withoutViews(t);
    views.Parse(s);
    withoutViews.Parse(s);
    for (const tCsvRow* r : t) {
      const tCsvRowWithoutViews copy(*r);
      std::string a, b;
      try {
        a = views.Evaluate(*r) ? "1" : "0";
      } catch (const tTabrixError& e) {
        a = e.what();
      }
      try {
        b = withoutViews.Evaluate(copy) ? "1" : "0";
      } catch (const tTabrixError& e) {
        b = e.what();
      }
      EXPECT_EQ(a, b) << s;
    }
  }
}

// Evaluating many records at once (as SetFilter does) gives what evaluating them one by one
// gives: the same results, gaps (nullptr) rejected, the same error, and the symbols left with
// the last record's results.
TEST_F(Filter, ManyAtOnceAgreeWithOneByOne) {
  t.Add(new tCsvRow("", 0, 0.0, 0, true, "", 0));
  t.Add(new tCsvRow("T", -3, -0.5, -1.25, false, "1", 99999));
  t.Add(new tCsvRow("Gross", 1000, 1000.0, 45000, true, "Bonn", 1000));
  std::vector<const tTabrixObjectBase*> records;
  // Eight rows three times over, with a gap each time the length reaches a multiple of four: 31
  // entries, the last one a real row. The comparison of the root results at the end relies on that
  // last row.
  for (int round = 0; round < 3; ++round)
    for (const tCsvRow* r : t) {
      records.push_back(r);
      if (records.size() % 4 == 0) records.push_back(nullptr);
    }
  const std::vector<const char*> literals = {"\"\"",      "\"T\"",   "\"0\"",  "\"-3\"",
                                             "\"1.000\"", "\"2,5\"", "\"M*\"", "\"x\""};
  std::mt19937 rng(815);
  auto outcome = [](const std::function<void()>& f) -> std::string {
    try {
      f();
      return "";
    } catch (const tTabrixError& e) {
      return e.what();
    }
  };
  for (int i = 0; i < 1000; ++i) {
    const std::string s = RandomFilter(rng, literals, 4);
    tEvaluator4List many(t), single(t);
    many.Parse(s);
    single.Parse(s);
    // Filled with 2, which is neither result, so an entry that EvaluateMany failed to write would
    // differ from b.
    std::vector<char> a(records.size(), 2), b(records.size(), 2);
    const std::string ea = outcome([&] { many.EvaluateMany(records.data(), records.size(), a.data()); });
    const std::string eb = outcome([&] {
      // The null test comes first, so a gap gives 0 and is never dereferenced.
      for (std::size_t k = 0; k < records.size(); ++k) b[k] = records[k] && single.Evaluate(*records[k]);
    });
    ASSERT_EQ(ea, eb) << s;
    // After an error only the messages are compared, since the runs may have stopped with
    // different parts of the arrays filled.
    if (!ea.empty()) continue;
    ASSERT_EQ(a, b) << s;
    EXPECT_EQ(many.root()->Val().Result, single.root()->Val().Result) << s;
  }
}

}  // namespace
