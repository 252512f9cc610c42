#pragma once

// The filter language of Tabrix lists: its lexer and the parser that builds a symbol tree.
//
//   Expression := Term { ("AND" | "OR") Term }
//   Term       := "(" Expression ")" | "NOT" Term | Condition
//   Condition  := Variable Comperator (Variable | Literal)
//
// Unquoted words are field names, quoted texts literals; a backslash takes the next character
// as it is. Text after a complete expression is not examined.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tabrix/col.h"
#include "tabrix/tabrix_types.h"
#include "tabrix/text_compare.h"
#include "tabrix/variant.h"

namespace velmora::tabrix {

// A filter text that does not parse, or a filter that cannot be bound to its list.
class tFilterError : public tTabrixError {
 public:
  using tTabrixError::tTabrixError;
};

enum class tLexem : std::uint8_t { lEOF, lComperator, lOperator, lNotOperator, lOpen, lClose, lLiteral, lVariable };
enum class tComperator : std::uint8_t {
  cmpEqual,
  cmpNotEqual,
  cmpGreater,
  cmpLess,
  cmpGreaterEqual,
  cmpLessEqual,
  cmpLike
};
enum class tOperator : std::uint8_t { opAND, opOR };
enum class tSymbolTyp : std::uint8_t {
  sAusdruck,
  sBedingung,
  sVariable,
  sComperator,
  sLiteral,
  sOperator,
  sNotOperator
};

// The value of a token and of a symbol.
struct tVal {
  tVariant Wert = std::string();  // the text of a variable or literal
  tOperator Op = tOperator::opAND;
  tComperator Comp = tComperator::cmpEqual;
  bool Result = false;  // the evaluation result of the symbol
  void* obj = nullptr;  // free for the evaluator's user (borrowed)

  void Clear() { *this = tVal{}; }
};

// What a variable was resolved to.
struct tRef {
  rCol Col;
  bool Recursive = false;
  bool Prepared = false;
};

class tSymbol;
// The children of a symbol, in order (not owned).
using tSymbole = std::vector<tSymbol*>;

class tSymbol {
 public:
  tSymbol(tSymbolTyp aTyp, tSymbol* aParent)
      : fTyp(aTyp), fLevel(aParent ? aParent->fLevel + 1 : 1), fParent(aParent) {}
  tSymbol(const tSymbol&) = delete;
  tSymbol& operator=(const tSymbol&) = delete;

  // Frees the child list and clears value, reference and flag.
  void Clear();
  // Copies type, value and reference; with MitSymbolen also copies of the direct children
  // (owned by this symbol, without children of their own).
  void assign(const tSymbol& from, bool MitSymbolen);

  // The children; nullptr until the first child is added.
  const tSymbole* Childs() const { return fChilds.get(); }
  std::size_t ChildCount() const { return fChilds ? fChilds->size() : 0; }
  tSymbol* Child(std::size_t i) const { return (*fChilds)[i]; }
  void AddChild(tSymbol* s);

  tSymbolTyp Typ() const { return fTyp; }
  tVal& Val() { return fVal; }
  const tVal& Val() const { return fVal; }
  tRef& Ref() { return fRef; }
  const tRef& Ref() const { return fRef; }
  tSymbol* Parent() const { return fParent; }
  std::int32_t Level() const { return fLevel; }
  void* Obj() const { return fVal.obj; }
  void SetObj(void* o) { fVal.obj = o; }
  bool FieldNotFound() const { return fFieldNotFound; }
  void SetFieldNotFound(bool v) { fFieldNotFound = v; }

  // For literals: the text converted as CompareVariants converts it against the number,
  // date-time or Boolean cell; made on the first comparison with a cell of that kind and
  // kept (a literal does not change while a filter is evaluated). Raises
  // tTabrixConvertError, every time, when the text does not convert.
  const tVariant& ConvertedFor(const tVariant& cell, const rLocaleInfo& li);
  // The same for a cell of kind `kind` seen in place.
  const tVariant& ConvertedFor(const tCellView& cell, const rLocaleInfo& li) {
    return fConvertedKind == cell.Kind ? fConverted : ConvertedFor(cell.ToVariant(), li);
  }
  // For literals on the right of LIKE: the mask of the literal's text, "%" read as "*".
  const tMask& LiteralMask();

 private:
  tSymbolTyp fTyp;
  tVal fVal;
  tRef fRef;
  std::unique_ptr<tSymbole> fChilds;
  std::int32_t fLevel;
  tSymbol* fParent;
  bool fFieldNotFound = false;
  std::vector<std::unique_ptr<tSymbol>> fCopies;  // the children assign copied (owned)
  // Conversion cache of a literal: the cell kind it was made for and the result.
  std::optional<tVariantKind> fConvertedKind;
  tVariant fConverted;
  std::optional<tMask> fMask;
};

class tLexer {
 public:
  // Resets the state and stores the text.
  void Init(const std::string& aString);
  // Reads the next token into Lexem and Val.
  void NextLexem();

  tLexem Lexem() const { return fLexem; }
  const tVal& Val() const { return fVal; }

 private:
  // Moves to the next character: fc is it, fc2 the one after (NUL after the end).
  void ReadChar();
  bool AtEnd() const { return fPos >= fMaxPos; }
  void ReadWord();
  void ReadLiteral();

  tLexem fLexem = tLexem::lEOF;
  tVal fVal;
  char fc = 0;
  char fc2 = 0;
  std::string fString;   // the input followed by two NUL characters
  std::size_t fPos = 0;  // position of the next character
  std::size_t fMaxPos = 0;
};

class tParser {
 public:
  // Nesting of parentheses and NOT that a filter text may have; deeper texts are refused
  // before they can exhaust the stack of the parser or of the tree walk.
  static constexpr std::int32_t kMaxLevel = 200;

  tParser();
  virtual ~tParser() = default;
  tParser(const tParser&) = delete;
  tParser& operator=(const tParser&) = delete;

  // Frees the previous symbols and builds the tree of aString (none for an empty text).
  // Raises tFilterError with the parse error's text.
  virtual void Parse(const std::string& aString);
  // Copies of all symbols of another parser, without their child links.
  void assign(const tParser& from);

  // The root symbol, nullptr when there is none.
  tSymbol* root() const { return fSymbole.empty() ? nullptr : fSymbole.front().get(); }
  // All symbols in creation order.
  const std::vector<std::unique_ptr<tSymbol>>& Symbole() const { return fSymbole; }

 protected:
  std::unique_ptr<tLexer> fLexer;                  // owned
  std::vector<std::unique_ptr<tSymbol>> fSymbole;  // owned; the first is the root

 private:
  tSymbol* NewSymbol(tSymbolTyp typ, tSymbol* parent);
  void Expression(tSymbol* s);
  void Term(tSymbol* parent);
  void Condition(tSymbol* s);
};

}  // namespace velmora::tabrix
