/*
 * Turns the flags and character set a parser holds after reading into a display name, with the
 * plain set names in a function that needs no parser.
 */
#include "message/read_encoding.h"

#include "edifact/text_codec.h"
#include "message/edi_parser.h"

namespace velmora::message {

std::string ReadEncodingName(const tVDAParser& parser) {
  // Decided before the character set is looked at, so Charset has no influence on an EBCDIC name.
  if (parser.IsEBCDIC) return parser.IsVDA ? "EBCDIC VDA" : "EBCDIC EDIFACT";
  // Only UTF-8 mentions its mark; UTF-16LE with one still reads "UTF-16LE".
  if (parser.Charset == edifact::tCharset::Utf8 && parser.ByteOrderMark) return "UTF-8 with byte-order mark";
  return CharsetName(parser.Charset);
}

std::string CharsetName(edifact::tCharset charset) {
  using edifact::tCharset;
  switch (charset) {
    case tCharset::Utf8:
      return "UTF-8";
    case tCharset::Cp1252:
      return "Latin-1 (Windows-1252)";
    case tCharset::Iso8859_2:
      return "ISO 8859-2";
    case tCharset::Iso8859_3:
      return "ISO 8859-3";
    case tCharset::Iso8859_4:
      return "ISO 8859-4";
    case tCharset::Iso8859_5:
      return "ISO 8859-5";
    case tCharset::Iso8859_6:
      return "ISO 8859-6";
    case tCharset::Iso8859_7:
      return "ISO 8859-7";
    case tCharset::Iso8859_8:
      return "ISO 8859-8";
    case tCharset::Iso8859_9:
      return "ISO 8859-9";
    case tCharset::Iso8859_15:
      return "ISO 8859-15";
    case tCharset::Utf16LE:
      return "UTF-16LE";
    case tCharset::Utf16BE:
      return "UTF-16BE";
  }
  // Reached only by a value without a case above, so a new set shows as UTF-8 until it gets one.
  return "UTF-8";
}

}  // namespace velmora::message
