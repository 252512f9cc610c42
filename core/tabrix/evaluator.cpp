/*
 * Evaluates parsed filter expressions, by walking the symbol tree or, for a list, by running a
 * postfix program made from it. Parse builds the tree and then calls the virtual Prepare, which
 * binds the variables and, for a list, compiles the program; evaluation needs both done. A
 * compiled condition first tries a comparison on the cell in place, then a slower one on views,
 * and last one on full variants. Program, conditions, stack, columns and the current record are
 * members that evaluation changes, so one evaluator can serve only one evaluation at a time.
 */
#include "tabrix/evaluator.h"

#include "tabrix/list_base.h"
#include "tabrix/object_base.h"

#include <algorithm>

namespace velmora::tabrix {

namespace {

[[noreturn]] void ChildTypeError() {
  throw tFilterError("Ausdruck, Bedingung, Operator oder Not-Operator erwartet");
}

// Bit c + 1 set for the comparison results c (-1, 0, +1) that satisfy comp; none for LIKE.
std::uint8_t AcceptMask(tComperator comp) {
  switch (comp) {
    case tComperator::cmpEqual:
      return 0b010;
    case tComperator::cmpNotEqual:
      return 0b101;
    case tComperator::cmpGreater:
      return 0b100;
    case tComperator::cmpLess:
      return 0b001;
    case tComperator::cmpGreaterEqual:
      return 0b110;
    case tComperator::cmpLessEqual:
      return 0b011;
    case tComperator::cmpLike:
      break;
  }
  // LIKE accepts no ordering result; its callers match a mask instead.
  return 0;
}

inline bool Accepted(std::uint8_t mask, int c) {
  // Reduces c to its sign first, so any positive or negative result works. For c = 5 and >=, bit 2
  // of 0b110 is set and the answer is true.
  return (mask >> ((c > 0) - (c < 0) + 1)) & 1;
}

// Whether the comparison result c satisfies comp; LIKE never does.
bool Ordered(tComperator comp, int c) {
  return Accepted(AcceptMask(comp), c);
}

}  // namespace

// ---------------------------------------------------------------- tTraversor

void tTraversor::Travertiere(tSymbol& s) {
  bool result = false, first = true;
  // Stays in force until the next operator symbol; terms with none between them are joined by the
  // last one seen, at first AND.
  tOperator op = tOperator::opAND;
  for (std::size_t i = 0; i < s.ChildCount(); ++i) {
    tSymbol& c = *s.Child(i);
    if (c.Typ() == tSymbolTyp::sOperator) {
      op = c.Val().Op;
      continue;
    }
    // Evaluated before combining, so that no term is skipped and each gets its own result.
    const bool r = Term(c);
    if (first) {
      // The first term is taken as it is; joined by AND to the initial false it could never be
      // true.
      result = r;
      first = false;
    } else {
      // With true OR true AND false this gives (true OR true) AND false, so false.
      result = op == tOperator::opAND ? result && r : result || r;
    }
  }
  // An expression without terms ends up false.
  s.Val().Result = result;
}

bool tTraversor::Term(tSymbol& s) {
  switch (s.Typ()) {
    case tSymbolTyp::sAusdruck:
      Travertiere(s);
      break;
    case tSymbolTyp::sBedingung:
      Bedingung(s);
      break;
    case tSymbolTyp::sNotOperator:
      // Checked before Child(0) is used.
      if (s.ChildCount() != 1) ChildTypeError();
      s.Val().Result = !Term(*s.Child(0));
      break;
    default:
      ChildTypeError();
  }
  return s.Val().Result;
}

// ---------------------------------------------------------------- tEvaluator

void tEvaluator::Parse(const std::string& aString) {
  tParser::Parse(aString);
  // Needs the finished tree. The call is virtual, so a list evaluator resolves and compiles here.
  Prepare();
}

void tEvaluator::Prepare() {
  // Demanded even when the expression has no variables.
  if (!fOnGetValue) throw tFilterError("Event OnGetValue wird ben\xC3\xB6tigt!");
  if (!fOnPrepare) return;
  for (const auto& s : fSymbole) {
    if (s->Typ() == tSymbolTyp::sVariable) s->Ref() = fOnPrepare(*s, s->Ref());
  }
}

bool tEvaluator::Evaluate() {
  tSymbol* r = root();
  // Without an expression every record passes.
  if (!r) return true;
  // Taken once here so that the conditions of this walk share one locale.
  fLi = &Locale();
  Travertiere(*r);
  return r->Val().Result;
}

tVariant tEvaluator::FieldValue(const tSymbol& s) {
  return fOnGetValue(s.Ref().Col.ToIdx());
}

const tVariant& tEvaluator::Literal(const tSymbol& s) {
  // Reached for any operand that is not a variable, so a nested expression as an operand ends
  // here.
  if (s.Typ() != tSymbolTyp::sLiteral) throw tFilterError("rVal ben\xC3\xB6tigt Variable oder Literal");
  return s.Val().Wert;
}

void tEvaluator::Bedingung(tSymbol& s) {
  if (s.ChildCount() != 3) throw tFilterError("Eine Bedingung braucht 3 Symbole!");
  tSymbol& lsym = *s.Child(0);
  tSymbol& rsym = *s.Child(2);
  // Cells are read straight into their holders; literals are used where they stand.
  const tVariant lhold = IsField(lsym) ? FieldValue(lsym) : tVariant();
  const tVariant rhold = IsField(rsym) ? FieldValue(rsym) : tVariant();
  // The references point to the holders above or into the tree, which spares copying literals; the
  // holders must live until Holds returns.
  const tVariant& left = IsField(lsym) ? lhold : Literal(lsym);
  const tVariant& right = IsField(rsym) ? rhold : Literal(rsym);
  s.Val().Result = Holds(s.Child(1)->Val().Comp, left, right, rsym, fLi ? *fLi : Locale());
}

bool tEvaluator::Holds(tComperator comp, const tVariant& left, const tVariant& right, tSymbol& rsym,
                       const rLocaleInfo& li) {
  bool result = false;
  if (comp == tComperator::cmpLike) {
    const std::string text = VariantToText(left, li);
    // The mask of a literal is kept with its symbol, so it need not be built for every record.
    if (rsym.Typ() == tSymbolTyp::sLiteral) {
      result = rsym.LiteralMask().Matches(text);
    } else {
      // A mask that comes from a cell can differ for each record and is built each time; "%abc%"
      // becomes "*abc*".
      std::string mask = VariantToText(right, li);
      std::replace(mask.begin(), mask.end(), '%', '*');
      result = tMask(mask).Matches(text);
    }
  } else if ((comp == tComperator::cmpEqual || comp == tComperator::cmpNotEqual) && left.IsString() &&
             right.IsString()) {
    // The locale's text order makes only identical texts equal.
    result = (left.AsString() == right.AsString()) == (comp == tComperator::cmpEqual);
  } else {
    int c = 0;
    // Text on the right is brought to the kind of the left cell, so that a number is compared as a
    // number and not as text. Void values and texts on the left skip this.
    if (rsym.Typ() == tSymbolTyp::sLiteral && right.IsString() && !left.IsVoid() && !left.IsString()) {
      c = CompareVariants(left, rsym.ConvertedFor(left, li), li);  // the literal converted once
    } else {
      c = CompareVariants(left, right, li);
    }
    result = Ordered(comp, c);
  }
  return result;
}

// ---------------------------------------------------------------- tEvaluator4List

void tEvaluator4List::Prepare() {
  // Replaces the event-based preparation entirely: no OnGetValue is needed, as cells come from the
  // record.
  const TTabrixFieldInfoList* fi = fList->FieldInfo();
  for (const auto& s : fSymbole) {
    if (s->Typ() != tSymbolTyp::sVariable) continue;
    // A variable symbol carries its field name as its value.
    const std::string name = VariantToText(s->Val().Wert);
    const TTabrixFieldInfo* f = fi ? fi->ByName(name, true) : nullptr;
    if (!f) {
      s->SetFieldNotFound(true);
      throw tFilterError("Das Feld " + name + " wurde nicht gefunden!");
    }
    s->Ref().Col = f->Col();
    s->Ref().Prepared = true;
  }
  // Conditions hold raw pointers into the symbol tree, so the program is built anew with each
  // Prepare.
  fProgram.clear();
  fConditions.clear();
  // Must follow the loop above, because Compile copies the resolved column indexes into the
  // conditions. With no root it stays false, and the walk then answers true.
  fCompiled = root() && Compile(*root());
  if (!fCompiled) {
    // A refused tree may have left some steps behind; they must not be run.
    fProgram.clear();
    fConditions.clear();
  }
  // A step pushes at most one result, so the program's length is deep enough.
  fStack.assign(fProgram.size(), 0);
}

// Emits operands before their operator. "a OR b AND NOT c" becomes a, b, OR, c, NOT, AND, which
// keeps the left-to-right order of the walk.
bool tEvaluator4List::Compile(tSymbol& s) {
  switch (s.Typ()) {
    case tSymbolTyp::sAusdruck: {
      bool first = true;
      tStep op = tStep::stAnd;
      for (std::size_t i = 0; i < s.ChildCount(); ++i) {
        tSymbol& c = *s.Child(i);
        if (c.Typ() == tSymbolTyp::sOperator) {
          op = c.Val().Op == tOperator::opAND ? tStep::stAnd : tStep::stOr;
          continue;
        }
        if (c.Typ() != tSymbolTyp::sAusdruck && c.Typ() != tSymbolTyp::sBedingung &&
            c.Typ() != tSymbolTyp::sNotOperator)
          return false;
        if (!Compile(c)) return false;
        // Follows the second operand, so both results are on the stack when the operator runs.
        if (!first) fProgram.push_back({op});
        first = false;
      }
      // Every expression must leave exactly one result, an empty one too.
      if (first) fProgram.push_back({tStep::stFalse});
      return true;
    }
    case tSymbolTyp::sNotOperator:
      if (s.ChildCount() != 1 || !Compile(*s.Child(0))) return false;
      fProgram.push_back({tStep::stNot});
      return true;
    case tSymbolTyp::sBedingung: {
      if (s.ChildCount() != 3) return false;
      tSymbol* l = s.Child(0);
      tSymbol* r = s.Child(2);
      for (const tSymbol* o : {l, r})
        if (o->Typ() != tSymbolTyp::sVariable && o->Typ() != tSymbolTyp::sLiteral) return false;
      // The size before the push below is the index the new condition will get.
      fProgram.push_back({tStep::stCondition, static_cast<std::uint32_t>(fConditions.size())});
      rCondition c{&s,
                   l,
                   r,
                   s.Child(1)->Val().Comp,
                   l->Ref().Col.ToIdx(),
                   r->Ref().Col.ToIdx(),
                   IsField(*l) && r->Typ() == tSymbolTyp::sLiteral,
                   AcceptMask(s.Child(1)->Val().Comp),
                   {},
                   false,
                   false,
                   0};
      // Prepared here so that QuickCondition can compare texts without touching the symbol.
      if (c.FieldAndLiteral && r->Val().Wert.IsString()) {
        c.LiteralText = r->Val().Wert.AsString();
        c.TextEquality = c.Comp == tComperator::cmpEqual || c.Comp == tComperator::cmpNotEqual;
      }
      fConditions.push_back(std::move(c));
      return true;
    }
    default:
      return false;
  }
}

// The frequent cases in place: a text field equal (or not) to a text literal, an integer field
// against the literal converted to an integer. False when the case is another one.
inline bool tEvaluator4List::QuickCondition(const rCondition& c, const tTabrixObjectBase& o, bool& r) {
  tCellView view;
  // A false from GetValueView only means that the cell cannot be seen in place; SlowCondition then
  // reads it as a variant.
  if (!c.FieldAndLiteral || !o.GetValueView(c.LeftIdx, view)) return false;
  if (view.Kind == tVariantKind::vkString && c.TextEquality) {
    r = (view.Str == c.LiteralText) == (c.Comp == tComperator::cmpEqual);
    return true;
  }
  // The flag is set by SlowCondition, so the first integer cell takes the slow way and later ones
  // are settled here.
  if ((view.Kind == tVariantKind::vkInteger || view.Kind == tVariantKind::vkInt64) && c.IntLiteralKnown) {
    // Two comparisons give the sign; subtracting the values could overflow.
    r = Accepted(c.Accepts, (view.Int > c.IntLiteral) - (view.Int < c.IntLiteral));
    return true;
  }
  return false;
}

bool tEvaluator4List::Condition(rCondition& c, const tTabrixObjectBase& o, const rLocaleInfo*& li) {
  bool quick;
  if (QuickCondition(c, o, quick)) return quick;
  return SlowCondition(c, o, li);
}

bool tEvaluator4List::SlowCondition(rCondition& c, const tTabrixObjectBase& o, const rLocaleInfo*& li) {
  // Writes through the reference to the caller's pointer, so a run asks for the locale at most
  // once, and not at all if no comparison needs it.
  auto locale = [&]() -> const rLocaleInfo& { return li ? *li : *(li = &Locale()); };
  tCellView view;
  if (c.FieldAndLiteral && o.GetValueView(c.LeftIdx, view)) {
    // Texts equal to a text literal were compared by QuickCondition; an integer against the
    // literal converts it once.
    const tVariant& lit = c.Right->Val().Wert;
    // LIKE is left out because it matches the cell's text, not its number.
    if ((view.Kind == tVariantKind::vkInteger || view.Kind == tVariantKind::vkInt64) && lit.IsString() &&
        c.Comp != tComperator::cmpLike) {
      const tVariant& conv = c.Right->ConvertedFor(view, locale());
      if (conv.Kind() == tVariantKind::vkInt64) {
        // Known from now on: the literal converts to this integer whatever the locale.
        c.IntLiteral = conv.AsInt64();
        c.IntLiteralKnown = true;
        // If the literal converted to 10, a cell of 7 gives -1, which < accepts and > does not.
        return Accepted(c.Accepts, (view.Int > c.IntLiteral) - (view.Int < c.IntLiteral));
      }
      // The literal became something other than an integer, so the general comparison decides, and
      // no integer is remembered.
      return Accepted(c.Accepts, CompareVariants(view, conv, locale()));
    }
    return HoldsView(c.Comp, view, *c.Right, locale());
  }
  // Two fields, a literal on the left, or a cell without a view: both sides are needed as full
  // variants.
  const tVariant lhold = IsField(*c.Left) ? o.GetValue(c.LeftIdx) : tVariant();
  const tVariant rhold = IsField(*c.Right) ? o.GetValue(c.RightIdx) : tVariant();
  const tVariant& left = IsField(*c.Left) ? lhold : c.Left->Val().Wert;
  const tVariant& right = IsField(*c.Right) ? rhold : c.Right->Val().Wert;
  return Holds(c.Comp, left, right, *c.Right, locale());
}

bool tEvaluator4List::Run() {
  const rLocaleInfo* li = nullptr;  // taken when a comparison needs it
  std::size_t top = 0;              // results on the stack
  for (const rStep& step : fProgram) {
    switch (step.Kind) {
      case tStep::stCondition: {
        rCondition& c = fConditions[step.Condition];
        const bool r = Condition(c, *fObject, li);
        c.Symbol->Val().Result = r;
        // Also left in the symbol, as the walk would do.
        fStack[top++] = r;
        break;
      }
      case tStep::stNot:
        fStack[top - 1] = !fStack[top - 1];
        break;
      case tStep::stAnd:
        // The right operand is popped and the result replaces the left one: 1, 0 becomes a single
        // 0.
        --top;
        fStack[top - 1] = fStack[top - 1] && fStack[top];
        break;
      case tStep::stOr:
        --top;
        fStack[top - 1] = fStack[top - 1] || fStack[top];
        break;
      case tStep::stFalse:
        fStack[top++] = false;
        break;
    }
  }
  // A compiled program leaves exactly one result, at the bottom.
  const bool result = fStack[0] != 0;
  root()->Val().Result = result;
  return result;
}

void tEvaluator4List::EvaluateMany(const tTabrixObjectBase* const* records, std::size_t n, char* out) {
  if (!fCompiled) {
    // Without a program the records go through the base class.
    tTabrixRecordFilter::EvaluateMany(records, n, out);
    return;
  }
  // The program a step at a time over all records: each condition in one tight loop, its
  // results in a column; NOT, AND and OR combine columns. The symbols keep the results of
  // the last record, as evaluating the records one by one leaves them.
  std::size_t last = n;  // the last record that is there
  while (last > 0 && !records[last - 1]) --last;
  // No record is present, so none passes and the symbols keep their results.
  if (last == 0) {
    std::fill(out, out + n, 0);
    return;
  }
  // From a count to an index.
  --last;
  // Columns only grow, so their buffers serve again in later calls.
  if (fColumns.size() < fStack.size()) fColumns.resize(fStack.size());
  const rLocaleInfo* li = nullptr;
  std::size_t top = 0;
  for (const rStep& step : fProgram) {
    switch (step.Kind) {
      case tStep::stCondition: {
        rCondition& c = fConditions[step.Condition];
        std::vector<char>& col = fColumns[top++];
        // May keep old values; the loop below overwrites all n.
        col.resize(n);
        constexpr std::size_t kAhead = 16;  // records live apart: fetch some ahead
        for (std::size_t k = 0; k < n; ++k) {
          if (k + kAhead < n && records[k + kAhead]) __builtin_prefetch(records[k + kAhead]);
          bool r = false;
          // A missing record counts as false here and is never dereferenced.
          if (records[k] && !QuickCondition(c, *records[k], r)) r = SlowCondition(c, *records[k], li);
          col[k] = r;
        }
        // Later NOT, AND and OR steps change this column in place, so the condition's own result
        // must be taken now.
        c.Symbol->Val().Result = col[last] != 0;
        break;
      }
      case tStep::stNot: {
        char* a = fColumns[top - 1].data();
        for (std::size_t k = 0; k < n; ++k) a[k] = !a[k];
        break;
      }
      case tStep::stAnd:
      case tStep::stOr: {
        --top;
        char* a = fColumns[top - 1].data();
        const char* b = fColumns[top].data();
        if (step.Kind == tStep::stAnd) {
          // Bitwise is enough because the columns hold only 0 and 1.
          for (std::size_t k = 0; k < n; ++k) a[k] = a[k] & b[k];
        } else {
          for (std::size_t k = 0; k < n; ++k) a[k] = a[k] | b[k];
        }
        break;
      }
      case tStep::stFalse:
        fColumns[top++].assign(n, 0);
        break;
    }
  }
  const char* result = fColumns[0].data();
  // Missing records are masked again, since a NOT step turns their 0 into 1.
  for (std::size_t k = 0; k < n; ++k) out[k] = records[k] ? result[k] : 0;
  root()->Val().Result = result[last] != 0;
}

bool tEvaluator4List::HoldsView(tComperator comp, const tCellView& left, tSymbol& rsym, const rLocaleInfo& li) {
  const tVariant& right = rsym.Val().Wert;
  // Only text literals are handled below; LIKE on a cell that is no text needs the cell converted
  // to text, which Holds does.
  if (!right.IsString() || (comp == tComperator::cmpLike && left.Kind != tVariantKind::vkString))
    return Holds(comp, left.ToVariant(), right, rsym, li);
  if (left.Kind != tVariantKind::vkString) {
    // Null below every literal; a number, date-time or Boolean against the literal converted
    // once to its kind.
    const int c = left.Kind <= tVariantKind::vkNull ? -1 : CompareVariants(left, rsym.ConvertedFor(left, li), li);
    // The -1 of a null cell satisfies <>, < and <=, but not =, > or >=.
    return Ordered(comp, c);
  }
  // A text against a text, as Holds compares them.
  switch (comp) {
    case tComperator::cmpLike:
      return rsym.LiteralMask().Matches(left.Str);
    case tComperator::cmpEqual:
      return left.Str == right.AsString();
    case tComperator::cmpNotEqual:
      return left.Str != right.AsString();
    default:
      // The locale's order matters only for greater and less; equality was settled by plain
      // comparison above.
      return Ordered(comp, CompareLocaleText(left.Str, right.AsString()));
  }
}

bool tEvaluator4List::Evaluate(const tTabrixObjectBase& o) {
  // The walk reads its cells through this pointer in FieldValue.
  fObject = &o;
  bool r = true;
  try {
    r = fCompiled ? Run() : tEvaluator::Evaluate();
  } catch (...) {
    // Reset on errors too, so that no pointer to the caller's record stays behind.
    fObject = nullptr;
    throw;
  }
  fObject = nullptr;
  return r;
}

tVariant tEvaluator4List::FieldValue(const tSymbol& s) {
  // Outside the evaluation of a record every field reads as null.
  return fObject ? fObject->GetValue(s.Ref().Col.ToIdx()) : tVariant::Null();
}

const rLocaleInfo& tEvaluator4List::Locale() const {
  return fList->Locale();
}

tTabrixFilterFactory FilterLanguageFactory() {
  return [](tTabrixListBase& list, const std::string& expression) -> std::unique_ptr<tTabrixRecordFilter> {
    auto e = std::make_unique<tEvaluator4List>(list);
    // Parsed before it is handed out, so a bad expression or unknown field raises from the factory
    // call and not at the first record.
    e->Parse(expression);
    return e;
  };
}

}  // namespace velmora::tabrix
