#include "tabrix/evaluator.h"

#include "tabrix/list_base.h"
#include "tabrix/object_base.h"

#include <algorithm>

namespace velmora::tabrix {

namespace {

[[noreturn]] void ChildTypeError() { throw tFilterError("Ausdruck, Bedingung, Operator oder Not-Operator erwartet"); }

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
    switch (comp) {
      case tComperator::cmpEqual:
        result = c == 0;
        break;
      case tComperator::cmpNotEqual:
        result = c != 0;
        break;
      case tComperator::cmpGreater:
        result = c > 0;
        break;
      case tComperator::cmpLess:
        result = c < 0;
        break;
      case tComperator::cmpGreaterEqual:
        result = c >= 0;
        break;
      case tComperator::cmpLessEqual:
        result = c <= 0;
        break;
      case tComperator::cmpLike:
        break;
    }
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
      fConditions.push_back({&s, l, r, s.Child(1)->Val().Comp, l->Ref().Col.ToIdx(), r->Ref().Col.ToIdx()});
      return true;
    }
    default:
      return false;
  }
}

bool tEvaluator4List::Run() {
  const rLocaleInfo& li = Locale();
  std::size_t top = 0;  // results on the stack
  for (const rStep& step : fProgram) {
    switch (step.Kind) {
      case tStep::stCondition: {
        rCondition& c = fConditions[step.Condition];
        const tVariant lhold = IsField(*c.Left) ? fObject->GetValue(c.LeftIdx) : tVariant();
        const tVariant rhold = IsField(*c.Right) ? fObject->GetValue(c.RightIdx) : tVariant();
        const tVariant& left = IsField(*c.Left) ? lhold : c.Left->Val().Wert;
        const tVariant& right = IsField(*c.Right) ? rhold : c.Right->Val().Wert;
        const bool r = Holds(c.Comp, left, right, *c.Right, li);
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
