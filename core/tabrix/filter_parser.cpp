/*
 * Turns a filter text into a symbol tree by recursive descent with one token of lookahead. tLexer
 * cuts the text into tokens, and each grammar method of tParser starts on the first token of its
 * rule and leaves the lexer on the token after it. NewSymbol copies the lexer's current value, so
 * a variable, literal or operator symbol must be made before NextLexem overwrites that value. The
 * parser owns the symbols in one flat list, while child lists only borrow them. Errors are
 * exceptions, and Parse empties the list before passing them on.
 */
#include "tabrix/filter_parser.h"

#include <algorithm>

namespace velmora::tabrix {

namespace {

// The characters that end a word (and are not consumed by it).
bool IsWordDelimiter(char c) {
  // Tested on the lookahead fc2, so "Name>=5" gives the word "Name" and leaves ">" for the next
  // token.
  switch (c) {
    case '(':
    case ')':
    case ' ':
    case '<':
    case '=':
    case '>':
    case '%':
    case '!':
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---------------------------------------------------------------- tSymbol

void tSymbol::Clear() {
  fChilds.reset();
  fCopies.clear();
  fVal.Clear();
  fRef = tRef{};
  fFieldNotFound = false;
  fConvertedKind.reset();
  fConverted = tVariant();
  fMask.reset();
}

// Without MitSymbolen the present children stay. With it they are replaced, and a source without
// children leaves none. Both caches are dropped because they were made from the old value.
void tSymbol::assign(const tSymbol& from, bool MitSymbolen) {
  if (&from == this) return;
  fTyp = from.fTyp;
  fVal = from.fVal;
  fRef = from.fRef;
  fConvertedKind.reset();
  fMask.reset();
  if (!MitSymbolen) return;
  fChilds.reset();
  fCopies.clear();
  if (!from.fChilds) return;
  for (const tSymbol* c : *from.fChilds) {
    auto copy = std::make_unique<tSymbol>(c->fTyp, this);
    copy->assign(*c, false);
    // The child list borrows the pointer and fCopies owns the object; moving the unique_ptr does
    // not change its address.
    AddChild(copy.get());
    fCopies.push_back(std::move(copy));
  }
}

void tSymbol::AddChild(tSymbol* s) {
  if (!fChilds) fChilds = std::make_unique<tSymbole>();
  fChilds->push_back(s);
}

const tVariant& tSymbol::ConvertedFor(const tVariant& cell, const rLocaleInfo& li) {
  if (fConvertedKind != cell.Kind()) {
    // Emptied before converting: if the conversion throws, no kind is recorded and the next call
    // tries again instead of returning a stale result.
    fConvertedKind.reset();
    fConverted = ConvertTextLike(VariantToText(fVal.Wert, li), cell, li);
    fConvertedKind = cell.Kind();
  }
  return fConverted;
}

const tMask& tSymbol::LiteralMask() {
  if (!fMask) {
    std::string text = VariantToText(fVal.Wert);
    std::replace(text.begin(), text.end(), '%', '*');
    fMask.emplace(text);
  }
  return *fMask;
}

// ---------------------------------------------------------------- tLexer

void tLexer::Init(const std::string& aString) {
  fLexem = tLexem::lEOF;
  fVal.Clear();
  fc = fc2 = 0;
  fString = aString;
  // Lets ReadChar read one character ahead when fc is the last one. The end is judged by fMaxPos,
  // taken from the unpadded text, and not by finding a NUL.
  fString.append(2, '\0');
  fPos = 0;
  fMaxPos = aString.size();
}

void tLexer::ReadChar() {
  if (AtEnd()) throw tFilterError("Unerwartetes Ende des Ausdrucks");  // the lexer checks AtEnd first
  fc = fString[fPos];
  fc2 = fString[fPos + 1];
  ++fPos;
}

void tLexer::NextLexem() {
  for (;;) {
    fVal.Clear();
    if (AtEnd()) {
      fLexem = tLexem::lEOF;
      return;
    }
    ReadChar();
    switch (fc) {
      case '(':
        fLexem = tLexem::lOpen;
        return;
      case ')':
        fLexem = tLexem::lClose;
        return;
      case '=':
        fLexem = tLexem::lComperator;
        fVal.Comp = tComperator::cmpEqual;
        return;
      case '!':
        if (fc2 != '=' || AtEnd()) break;  // a word that starts with "!"
        ReadChar();
        fLexem = tLexem::lComperator;
        fVal.Comp = tComperator::cmpNotEqual;
        return;
      case '<':
        fLexem = tLexem::lComperator;
        fVal.Comp = tComperator::cmpLess;
        if (!AtEnd() && (fc2 == '>' || fc2 == '=')) {
          // Decided before ReadChar, which overwrites fc2. "<>" thus gives the same comparator as
          // "!=".
          fVal.Comp = fc2 == '>' ? tComperator::cmpNotEqual : tComperator::cmpLessEqual;
          ReadChar();
        }
        return;
      case '>':
        fLexem = tLexem::lComperator;
        fVal.Comp = tComperator::cmpGreater;
        if (!AtEnd() && fc2 == '=') {
          fVal.Comp = tComperator::cmpGreaterEqual;
          ReadChar();
        }
        return;
      case '"':
        ReadLiteral();
        return;
      case ' ':
      case '\n':
      case '\r':
        continue;
      default:
        break;
    }
    // Reached by leaving the switch with fc already read, so ReadWord starts with fc and not with
    // a new character.
    ReadWord();
    return;
  }
}

void tLexer::ReadWord() {
  std::string text;
  auto take = [&] {
    if (fc != '\\') {
      text += fc;
    } else if (!AtEnd()) {
      ReadChar();
      text += fc;
    }
  };
  take();
  while (!AtEnd() && !IsWordDelimiter(fc2)) {
    ReadChar();
    take();
  }
  if (SameText(text, "AND") || SameText(text, "OR")) {
    fLexem = tLexem::lOperator;
    fVal.Op = SameText(text, "AND") ? tOperator::opAND : tOperator::opOR;
  } else if (SameText(text, "NOT")) {
    fLexem = tLexem::lNotOperator;
  } else if (SameText(text, "LIKE")) {
    fLexem = tLexem::lComperator;
    fVal.Comp = tComperator::cmpLike;
  } else {
    fLexem = tLexem::lVariable;
  }
  fVal.Wert = std::move(text);
}

void tLexer::ReadLiteral() {
  std::string text;
  // Delimiters and keywords mean nothing in here; \" adds a quote without ending the literal. If
  // the text ends first, what was read so far is the literal.
  while (!AtEnd()) {
    ReadChar();
    if (fc == '"') break;
    if (fc == '\\') {
      if (AtEnd()) break;
      ReadChar();
    }
    text += fc;
  }
  fLexem = tLexem::lLiteral;
  fVal.Wert = std::move(text);
}

// ---------------------------------------------------------------- tParser

tParser::tParser() : fLexer(std::make_unique<tLexer>()) {}

void tParser::Parse(const std::string& aString) {
  fSymbole.clear();
  fLexer->Init(aString);
  // Only a truly empty text gives an empty tree. A text of blanks reaches Condition with lEOF and
  // raises an error.
  if (aString.empty()) return;
  try {
    fLexer->NextLexem();
    Expression(NewSymbol(tSymbolTyp::sAusdruck, nullptr));
  } catch (...) {
    fSymbole.clear();  // no half-built tree
    throw;
  }
}

void tParser::assign(const tParser& from) {
  if (&from == this) return;
  fSymbole.clear();
  for (const auto& s : from.fSymbole) {
    auto copy = std::make_unique<tSymbol>(s->Typ(), nullptr);
    // Copies have no parent and no children, so only the flat order of the symbols survives.
    copy->assign(*s, false);
    fSymbole.push_back(std::move(copy));
  }
}

tSymbol* tParser::NewSymbol(tSymbolTyp typ, tSymbol* parent) {
  // The root has level 1, its condition 2 and that condition's variable 3. Parentheses and NOT
  // make their symbol before recursing, so this check also bounds the recursion.
  if (parent && parent->Level() >= kMaxLevel) throw tFilterError("Ausdruck zu tief verschachtelt");
  fSymbole.push_back(std::make_unique<tSymbol>(typ, parent));
  tSymbol* p = fSymbole.back().get();
  p->Val() = fLexer->Val();
  if (parent) parent->AddChild(p);
  return p;
}

// AND and OR get no precedence here: "a=1 OR b=2 AND c=3" becomes five siblings under s, condition
// and operator in turn, in text order.
void tParser::Expression(tSymbol* s) {
  Term(s);
  while (fLexer->Lexem() == tLexem::lOperator) {
    NewSymbol(tSymbolTyp::sOperator, s);
    fLexer->NextLexem();
    Term(s);
  }
}

void tParser::Term(tSymbol* parent) {
  switch (fLexer->Lexem()) {
    case tLexem::lOpen: {
      fLexer->NextLexem();
      Expression(NewSymbol(tSymbolTyp::sAusdruck, parent));
      if (fLexer->Lexem() != tLexem::lClose) throw tFilterError(") erwartet");
      fLexer->NextLexem();
      return;
    }
    case tLexem::lNotOperator: {
      fLexer->NextLexem();
      // NOT takes just the next term: in "NOT a=1 AND b=2" it holds a=1, and AND becomes its
      // sibling.
      Term(NewSymbol(tSymbolTyp::sNotOperator, parent));
      return;
    }
    default:
      Condition(NewSymbol(tSymbolTyp::sBedingung, parent));
  }
}

// On success s has exactly three children: variable, comparator, operand. The left side must be an
// unquoted word, and an unquoted 5 on the right is a variable, not a literal.
void tParser::Condition(tSymbol* s) {
  if (fLexer->Lexem() != tLexem::lVariable) throw tFilterError("Variable oder Literal erwartet");
  NewSymbol(tSymbolTyp::sVariable, s);
  fLexer->NextLexem();
  if (fLexer->Lexem() != tLexem::lComperator) throw tFilterError("Comperator erwartet");
  NewSymbol(tSymbolTyp::sComperator, s);
  fLexer->NextLexem();
  switch (fLexer->Lexem()) {
    case tLexem::lLiteral:
      NewSymbol(tSymbolTyp::sLiteral, s);
      break;
    case tLexem::lVariable:
      NewSymbol(tSymbolTyp::sVariable, s);
      break;
    default:
      throw tFilterError("Variable oder Literal erwartet");
  }
  fLexer->NextLexem();
}

}  // namespace velmora::tabrix
