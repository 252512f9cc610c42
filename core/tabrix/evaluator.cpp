#include "tabrix/evaluator.h"

#include "tabrix/list_base.h"
#include "tabrix/object_base.h"

#include <algorithm>

namespace velmora::tabrix {

namespace {

[[noreturn]] void ChildTypeError() { throw tFilterError("Ausdruck, Bedingung, Operator oder Not-Operator erwartet"); }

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
  return 0;
}

inline bool Accepted(std::uint8_t mask, int c) { return (mask >> ((c > 0) - (c < 0) + 1)) & 1; }

// Whether the comparison result c satisfies comp; LIKE never does.
bool Ordered(tComperator comp, int c) { return Accepted(AcceptMask(comp), c); }

}  // namespace

// ---------------------------------------------------------------- tTraversor

void tTraversor::Travertiere(tSymbol& s) {
  bool result = false, first = true;
  tOperator op = tOperator::opAND;
  for (std::size_t i = 0; i < s.ChildCount(); ++i) {
    tSymbol& c = *s.Child(i);
    if (c.Typ() == tSymbolTyp::sOperator) {
      op = c.Val().Op;
      continue;
    }
    const bool r = Term(c);
    if (first) {
      result = r;
      first = false;
    } else {
      result = op == tOperator::opAND ? result && r : result || r;
    }
  }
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
  Prepare();
}

void tEvaluator::Prepare() {
  if (!fOnGetValue) throw tFilterError("Event OnGetValue wird ben\xC3\xB6tigt!");
  if (!fOnPrepare) return;
  for (const auto& s : fSymbole) {
    if (s->Typ() == tSymbolTyp::sVariable) s->Ref() = fOnPrepare(*s, s->Ref());
  }
}

bool tEvaluator::Evaluate() {
  tSymbol* r = root();
  if (!r) return true;
  fLi = &Locale();
  Travertiere(*r);
  return r->Val().Result;
}

tVariant tEvaluator::FieldValue(const tSymbol& s) { return fOnGetValue(s.Ref().Col.ToIdx()); }

const tVariant& tEvaluator::Literal(const tSymbol& s) {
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
  const tVariant& left = IsField(lsym) ? lhold : Literal(lsym);
  const tVariant& right = IsField(rsym) ? rhold : Literal(rsym);
  s.Val().Result = Holds(s.Child(1)->Val().Comp, left, right, rsym, fLi ? *fLi : Locale());
}

bool tEvaluator::Holds(tComperator comp, const tVariant& left, const tVariant& right, tSymbol& rsym,
                       const rLocaleInfo& li) {
  bool result = false;
  if (comp == tComperator::cmpLike) {
    const std::string text = VariantToText(left, li);
    if (rsym.Typ() == tSymbolTyp::sLiteral) {
      result = rsym.LiteralMask().Matches(text);
    } else {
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
  const TTabrixFieldInfoList* fi = fList->FieldInfo();
  for (const auto& s : fSymbole) {
    if (s->Typ() != tSymbolTyp::sVariable) continue;
    const std::string name = VariantToText(s->Val().Wert);
    const TTabrixFieldInfo* f = fi ? fi->ByName(name, true) : nullptr;
    if (!f) {
      s->SetFieldNotFound(true);
      throw tFilterError("Das Feld " + name + " wurde nicht gefunden!");
    }
    s->Ref().Col = f->Col();
    s->Ref().Prepared = true;
  }
  fProgram.clear();
  fConditions.clear();
  fCompiled = root() && Compile(*root());
  if (!fCompiled) {
    fProgram.clear();
    fConditions.clear();
  }
  fStack.assign(fProgram.size(), 0);
}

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
        if (!first) fProgram.push_back({op});
        first = false;
      }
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
      fProgram.push_back({tStep::stCondition, static_cast<std::uint32_t>(fConditions.size())});
      fConditions.push_back({&s, l, r, s.Child(1)->Val().Comp, l->Ref().Col.ToIdx(), r->Ref().Col.ToIdx(),
                             IsField(*l) && r->Typ() == tSymbolTyp::sLiteral, AcceptMask(s.Child(1)->Val().Comp)});
      return true;
    }
    default:
      return false;
  }
}

bool tEvaluator4List::Run() {
  const rLocaleInfo* li = nullptr;  // taken when a comparison needs it
  auto locale = [&]() -> const rLocaleInfo& { return li ? *li : *(li = &Locale()); };
  std::size_t top = 0;  // results on the stack
  tCellView view;
  for (const rStep& step : fProgram) {
    switch (step.Kind) {
      case tStep::stCondition: {
        rCondition& c = fConditions[step.Condition];
        bool r = false;
        if (c.FieldAndLiteral && fObject->GetValueView(c.LeftIdx, view)) {
          // The frequent cases in place: a text equal to a text literal, an integer against
          // the literal converted to an integer; the others as HoldsView compares them.
          const tVariant& lit = c.Right->Val().Wert;
          if (view.Kind == tVariantKind::vkString && lit.IsString() &&
              (c.Comp == tComperator::cmpEqual || c.Comp == tComperator::cmpNotEqual)) {
            r = (view.Str == lit.AsString()) == (c.Comp == tComperator::cmpEqual);
          } else if ((view.Kind == tVariantKind::vkInteger || view.Kind == tVariantKind::vkInt64) && lit.IsString() &&
                     c.Comp != tComperator::cmpLike) {
            const tVariant& conv = c.Right->ConvertedFor(view, locale());
            if (conv.Kind() == tVariantKind::vkInt64) {
              const std::int64_t y = conv.AsInt64();
              r = Accepted(c.Accepts, (view.Int > y) - (view.Int < y));
            } else {
              r = Accepted(c.Accepts, CompareVariants(view, conv, locale()));
            }
          } else {
            r = HoldsView(c.Comp, view, *c.Right, locale());
          }
        } else {
          const tVariant lhold = IsField(*c.Left) ? fObject->GetValue(c.LeftIdx) : tVariant();
          const tVariant rhold = IsField(*c.Right) ? fObject->GetValue(c.RightIdx) : tVariant();
          const tVariant& left = IsField(*c.Left) ? lhold : c.Left->Val().Wert;
          const tVariant& right = IsField(*c.Right) ? rhold : c.Right->Val().Wert;
          r = Holds(c.Comp, left, right, *c.Right, locale());
        }
        c.Symbol->Val().Result = r;
        fStack[top++] = r;
        break;
      }
      case tStep::stNot:
        fStack[top - 1] = !fStack[top - 1];
        break;
      case tStep::stAnd:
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
  const bool result = fStack[0] != 0;
  root()->Val().Result = result;
  return result;
}

bool tEvaluator4List::HoldsView(tComperator comp, const tCellView& left, tSymbol& rsym, const rLocaleInfo& li) {
  const tVariant& right = rsym.Val().Wert;
  if (!right.IsString() || (comp == tComperator::cmpLike && left.Kind != tVariantKind::vkString))
    return Holds(comp, left.ToVariant(), right, rsym, li);
  if (left.Kind != tVariantKind::vkString) {
    // Null below every literal; a number, date-time or Boolean against the literal converted
    // once to its kind.
    const int c = left.Kind <= tVariantKind::vkNull ? -1 : CompareVariants(left, rsym.ConvertedFor(left, li), li);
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
      return Ordered(comp, CompareLocaleText(left.Str, right.AsString()));
  }
}

bool tEvaluator4List::Evaluate(const tTabrixObjectBase& o) {
  fObject = &o;
  bool r = true;
  try {
    r = fCompiled ? Run() : tEvaluator::Evaluate();
  } catch (...) {
    fObject = nullptr;
    throw;
  }
  fObject = nullptr;
  return r;
}

tVariant tEvaluator4List::FieldValue(const tSymbol& s) {
  return fObject ? fObject->GetValue(s.Ref().Col.ToIdx()) : tVariant::Null();
}

const rLocaleInfo& tEvaluator4List::Locale() const { return fList->Locale(); }

tTabrixFilterFactory FilterLanguageFactory() {
  return [](tTabrixListBase& list, const std::string& expression) -> std::unique_ptr<tTabrixRecordFilter> {
    auto e = std::make_unique<tEvaluator4List>(list);
    e->Parse(expression);
    return e;
  };
}

}  // namespace velmora::tabrix
