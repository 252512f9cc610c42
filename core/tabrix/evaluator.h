#pragma once

// Evaluating filter expressions: the tree walker, the evaluator that gets cell values through
// events, and the evaluator bound to a Tabrix list, which is the filter of its filtered views.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tabrix/filter_parser.h"
#include "tabrix/list_filter.h"
#include "tabrix/locale_info.h"
#include "tabrix/variant.h"

namespace velmora::tabrix {

class tTabrixListBase;
class tTabrixObjectBase;

// Walks a symbol tree and leaves each symbol's result in its Val().Result.
class tTraversor : public tParser {
 public:
  // An expression symbol: its terms left to right, AND and OR without precedence, every term
  // evaluated. Raises "Ausdruck, Bedingung, Operator oder Not-Operator erwartet" for a child
  // of another type.
  void Travertiere(tSymbol& s);

 protected:
  // Sets the result of a condition symbol.
  virtual void Bedingung(tSymbol& s) = 0;

 private:
  // A term: an expression, a condition or a NOT symbol.
  bool Term(tSymbol& s);
};

class tEvaluator : public tTraversor {
 public:
  // Column index → cell value.
  using tOnGetValue = std::function<tVariant(std::int64_t idx)>;
  // A variable and its reference → the reference to evaluate it with.
  using tOnPrepare = std::function<tRef(tSymbol& s, const tRef& r)>;

  // Parses, then prepares the variables.
  void Parse(const std::string& aString) override;
  // True for an empty tree; otherwise the root's result. Raises what the walk and the value
  // comparisons raise.
  bool Evaluate();

  void SetOnGetValue(tOnGetValue f) { fOnGetValue = std::move(f); }
  void SetOnPrepare(tOnPrepare f) { fOnPrepare = std::move(f); }

 protected:
  // Requires OnGetValue ("Event OnGetValue wird benötigt!"); with OnPrepare, every variable's
  // reference becomes OnPrepare(symbol, Ref).
  virtual void Prepare();
  // The cell value of a variable symbol.
  virtual tVariant FieldValue(const tSymbol& s);
  // The locale that texts are converted with when compared with numbers and dates.
  virtual const rLocaleInfo& Locale() const { return rLocaleInfo::Default(); }
  // Compares the three children of a condition.
  void Bedingung(tSymbol& s) override;
  // Whether left comp right holds; rsym is the right symbol (a literal keeps its converted
  // forms and its mask).
  static bool Holds(tComperator comp, const tVariant& left, const tVariant& right, tSymbol& rsym,
                    const rLocaleInfo& li);
  static bool IsField(const tSymbol& s) { return s.Typ() == tSymbolTyp::sVariable; }
  // The value of a literal symbol; raises "rVal benötigt Variable oder Literal" for a symbol
  // that is neither field nor literal.
  static const tVariant& Literal(const tSymbol& s);

 private:
  tOnGetValue fOnGetValue;
  tOnPrepare fOnPrepare;
  const rLocaleInfo* fLi = nullptr;  // Locale(), taken once per Evaluate
};

// The evaluator bound to a list: variables name fields of the list by their exact display
// names and are read from the record being evaluated.
class tEvaluator4List : public tEvaluator, public tTabrixRecordFilter {
 public:
  // list is borrowed and must outlive the evaluator.
  explicit tEvaluator4List(tTabrixListBase& list) : fList(&list) {}

  using tEvaluator::Evaluate;
  // Evaluates the tree for the record o: as the walk does, through a program made from the
  // tree once (the conditions in walk order, then NOT, AND and OR on their results); the
  // root and the conditions get their results, the other symbols keep theirs.
  bool Evaluate(const tTabrixObjectBase& o) override;
  // The same for many records at once, a step of the program over all of them at a time.
  void EvaluateMany(const tTabrixObjectBase* const* records, std::size_t n, char* out) override;

  tTabrixListBase* List() const { return fList; }

 protected:
  // Resolves every variable with FieldInfo.ByName(text, true); a name that no field carries
  // raises "Das Feld <name> wurde nicht gefunden!" and marks the symbol FieldNotFound.
  void Prepare() override;
  tVariant FieldValue(const tSymbol& s) override;
  const rLocaleInfo& Locale() const override;

 private:
  enum class tStep : std::uint8_t { stCondition, stNot, stAnd, stOr, stFalse };
  struct rStep {
    tStep Kind;
    std::uint32_t Condition = 0;  // stCondition: its entry in fConditions
  };
  struct rCondition {
    tSymbol* Symbol;
    tSymbol* Left;
    tSymbol* Right;
    tComperator Comp;
    std::int64_t LeftIdx, RightIdx;  // of fields
    bool FieldAndLiteral;            // a field on the left, a literal on the right
    std::uint8_t Accepts;            // of the ordering comparators: bit c + 1 set when c satisfies Comp
    // A text literal: its text, and whether Comp is = or <>.
    std::string LiteralText;
    bool TextEquality = false;
    // The literal as an integer, once an integer cell has converted it.
    bool IntLiteralKnown = false;
    std::int64_t IntLiteral = 0;
  };
  // Appends the steps of a term or an expression; false for a tree the walk would refuse
  // (evaluation then walks, raising the walk's error).
  bool Compile(tSymbol& s);
  bool Run();
  // The result of condition c for record o; li is the locale, taken on first need.
  bool Condition(rCondition& c, const tTabrixObjectBase& o, const rLocaleInfo*& li);
  static bool QuickCondition(const rCondition& c, const tTabrixObjectBase& o, bool& r);
  bool SlowCondition(rCondition& c, const tTabrixObjectBase& o, const rLocaleInfo*& li);
  // A field against a literal, the field's cell seen in place: the same result as Holds on
  // the cell's variant.
  static bool HoldsView(tComperator comp, const tCellView& left, tSymbol& rsym, const rLocaleInfo& li);

  tTabrixListBase* fList;                      // borrowed
  const tTabrixObjectBase* fObject = nullptr;  // the record being evaluated (borrowed)
  std::vector<rStep> fProgram;
  std::vector<rCondition> fConditions;
  std::vector<char> fStack;                 // results while running, as deep as the program is long
  std::vector<std::vector<char>> fColumns;  // the same for EvaluateMany: a column per stack entry
  bool fCompiled = false;
};

// The factory of list evaluators: the default filter factory of every Tabrix list.
tTabrixFilterFactory FilterLanguageFactory();

}  // namespace velmora::tabrix
