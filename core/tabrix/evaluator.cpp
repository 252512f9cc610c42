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
  const tComperator comp = s.Child(1)->Val().Comp;
  const rLocaleInfo& li = fLi ? *fLi : Locale();
  // Cells are read straight into their holders; literals are used where they stand.
  const tVariant lhold = IsField(lsym) ? FieldValue(lsym) : tVariant();
  const tVariant rhold = IsField(rsym) ? FieldValue(rsym) : tVariant();
  const tVariant& left = IsField(lsym) ? lhold : Literal(lsym);
  const tVariant& right = IsField(rsym) ? rhold : Literal(rsym);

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
  s.Val().Result = result;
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
}

bool tEvaluator4List::Evaluate(const tTabrixObjectBase& o) {
  fObject = &o;
  const bool r = tEvaluator::Evaluate();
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
