/*
 * Parses an XML document into a tree of elements with their attributes and start and end rows. A
 * single cursor walks the text while a stack holds the elements still open; a closed element moves
 * into its parent, or becomes the root when the stack is empty. Character data, comments and
 * declarations are passed over, so only names, attributes and nesting survive. Malformed input
 * that it detects throws tSourceError with the line the cursor has reached.
 */
#include "service_xml.h"

#include "edifact/text_codec.h"

#include "source_model.h"

namespace velmora::dircompile {

// nullptr tells an absent attribute from an empty one. The pointer refers into Attributes and
// holds only until that vector changes.
const std::string* sXmlElement::Attribute(std::string_view name) const {
  for (const auto& [key, value] : Attributes)
    if (key == name) return &value;
  return nullptr;
}

// An absent and an empty attribute both give "", so callers that must tell them apart need
// Attribute.
std::string sXmlElement::AttributeOr(std::string_view name) const {
  const std::string* v = Attribute(name);
  return v ? *v : std::string();
}

namespace {

class tXmlParser {
 public:
  // Keeps a view of the text and a reference to the name; both must outlive the parser.
  tXmlParser(std::string_view text, const std::string& fileName) : Text(text), FileName(fileName) {}

  sXmlElement Parse() {
    // Open elements are held by value, outermost first. A child joins its parent only once it is
    // complete, so no pointer into a growing vector is needed.
    std::vector<sXmlElement> open;
    bool haveRoot = false;
    sXmlElement root;
    while (Pos < Text.size()) {
      if (Text[Pos] != '<') {
        if (open.empty() && !IsBlank(Text[Pos])) Fail("text outside the root element");
        Advance(1);
        continue;
      }
      // The order of these tests matters: "<!--" and "<![CDATA[" also begin with "<!", and the
      // general case would end a comment at the first '>' inside it.
      if (StartsWith("<?")) {
        SkipPast("?>");
      } else if (StartsWith("<!--")) {
        SkipPast("-->");
      } else if (StartsWith("<![CDATA[")) {
        if (open.empty()) Fail("character data outside the root element");
        SkipPast("]]>");
      } else if (StartsWith("<!")) {
        SkipPast(">");
      } else if (StartsWith("</")) {
        Advance(2);
        std::string name = ReadName();
        SkipBlanks();
        Expect('>');
        // An end tag may close only the innermost open element, so overlapping elements are
        // rejected.
        if (open.empty() || open.back().Name != name) Fail("unexpected end tag </" + name + ">");
        sXmlElement done = std::move(open.back());
        open.pop_back();
        done.EndRow = Line;
        if (open.empty())
          root = std::move(done);
        else
          open.back().Children.push_back(std::move(done));
      } else {
        // haveRoot is set when the root starts, so an empty stack together with haveRoot means the
        // root has already been closed.
        if (open.empty() && haveRoot) Fail("second root element");
        Advance(1);
        sXmlElement el;
        el.StartRow = Line;
        el.Name = ReadName();
        bool empty = ReadAttributes(el);
        if (open.empty()) haveRoot = true;
        if (!empty) {
          open.push_back(std::move(el));
          continue;
        }
        el.EndRow = Line;
        if (open.empty())
          root = std::move(el);
        else
          open.back().Children.push_back(std::move(el));
      }
    }
    if (!open.empty()) Fail("element <" + open.back().Name + "> is not closed");
    if (!haveRoot) Fail("no root element");
    return root;
  }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  // Bytes from 0x80 up count as name characters, which keeps multi-byte UTF-8 names in one piece.
  static bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
  }

  [[noreturn]] void Fail(const std::string& what) const { throw tSourceError(FileName, Line + 1, what); }

  bool StartsWith(std::string_view s) const { return Text.substr(Pos, s.size()) == s; }

  // Moves n characters on, counting line breaks (CR LF counts once).
  void Advance(std::size_t n) {
    for (; n > 0 && Pos < Text.size(); --n, ++Pos) {
      char c = Text[Pos];
      // In CR LF the CR is passed over because LF follows, and the LF counts; a lone CR counts by
      // itself.
      if (c == '\n' || (c == '\r' && (Pos + 1 >= Text.size() || Text[Pos + 1] != '\n'))) ++Line;
    }
  }

  void SkipPast(std::string_view end) {
    std::size_t at = Text.find(end, Pos);
    if (at == std::string_view::npos) Fail("missing \"" + std::string(end) + "\"");
    // Goes through Advance so that line breaks in the skipped part are counted. With Pos = 10 and
    // a three-character end mark found at 20, it moves 13 on, to 23.
    Advance(at + end.size() - Pos);
  }

  void SkipBlanks() {
    while (Pos < Text.size() && IsBlank(Text[Pos])) Advance(1);
  }

  void Expect(char c) {
    if (Pos >= Text.size() || Text[Pos] != c) Fail(std::string("expected '") + c + "'");
    Advance(1);
  }

  std::string ReadName() {
    std::size_t start = Pos;
    while (Pos < Text.size() && IsNameChar(Text[Pos])) ++Pos;
    if (Pos == start) Fail("expected a name");
    return std::string(Text.substr(start, Pos - start));
  }

  // Reads attributes up to '>' or "/>"; returns true for an empty-element tag.
  bool ReadAttributes(sXmlElement& el) {
    for (;;) {
      SkipBlanks();
      if (Pos >= Text.size()) Fail("unterminated tag <" + el.Name + ">");
      if (StartsWith("/>")) {
        Advance(2);
        return true;
      }
      if (Text[Pos] == '>') {
        Advance(1);
        return false;
      }
      std::string name = ReadName();
      SkipBlanks();
      Expect('=');
      SkipBlanks();
      if (Pos >= Text.size() || (Text[Pos] != '"' && Text[Pos] != '\'')) Fail("attribute value must be quoted");
      char quote = Text[Pos];
      Advance(1);
      std::string value;
      while (Pos < Text.size() && Text[Pos] != quote) {
        if (Text[Pos] == '<') Fail("'<' in attribute value");
        if (Text[Pos] == '&') {
          ReadEntity(value);
        } else {
          value += Text[Pos];
          Advance(1);
        }
      }
      if (Pos >= Text.size()) Fail("unterminated attribute value");
      Advance(1);
      // Checked before the attribute is added, as the search would otherwise find the new one.
      if (el.Attribute(name)) Fail("attribute " + name + " given twice");
      el.Attributes.emplace_back(std::move(name), std::move(value));
    }
  }

  void ReadEntity(std::string& out) {
    std::size_t semi = Text.find(';', Pos);
    // Keeps a stray '&' from pairing with a distant ';'. The longest usual form, "&#x10FFFF;", has
    // a distance of 9 and fits.
    if (semi == std::string_view::npos || semi - Pos > 12) Fail("malformed entity reference");
    std::string_view ref = Text.substr(Pos + 1, semi - Pos - 1);
    if (ref == "amp") {
      out += '&';
    } else if (ref == "lt") {
      out += '<';
    } else if (ref == "gt") {
      out += '>';
    } else if (ref == "quot") {
      out += '"';
    } else if (ref == "apos") {
      out += '\'';
    } else if (ref.size() > 1 && ref[0] == '#') {
      bool hex = ref[1] == 'x';
      std::string_view digits = ref.substr(hex ? 2 : 1);
      if (digits.empty()) Fail("malformed character reference");
      unsigned long cp = 0;
      for (char c : digits) {
        int d = c >= '0' && c <= '9'          ? c - '0'
                : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : -1;
        if (d < 0) Fail("malformed character reference");
        // For "&#xE9;" the digits give 14 * 16 + 9 = 233, which is appended as the two UTF-8 bytes
        // C3 A9.
        cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(d);
      }
      if (cp == 0 || cp > 0x10FFFF) Fail("character reference out of range");
      edifact::AppendUtf8(out, static_cast<char32_t>(cp));
    } else {
      Fail("unknown entity &" + std::string(ref) + ";");
    }
    // Moves past the ';'. Pos still stands on the '&' until here, so an error above is reported at
    // the reference.
    Advance(semi + 1 - Pos);
  }

  std::string_view Text;
  const std::string& FileName;
  std::size_t Pos = 0;
  // Zero-based, like the rows stored in the elements; Fail adds one.
  int Line = 0;
};

}  // namespace

sXmlElement ParseXmlDocument(std::string_view text, const std::string& fileName) {
  return tXmlParser(text, fileName).Parse();
}

}  // namespace velmora::dircompile
