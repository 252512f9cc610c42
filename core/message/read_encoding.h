#pragma once

// How a file was read, in words for the viewer's encoding box and status line.

#include <string>

#include "edifact/text_codec.h"

namespace velmora::message {

class tVDAParser;

// "EBCDIC EDIFACT", "EBCDIC VDA", "UTF-8", "UTF-8 with byte-order mark", "UTF-16LE",
// "Latin-1 (Windows-1252)", "ISO 8859-2", …: the encoding of the bytes and, for EBCDIC, what
// the converted text turned out to be.
std::string ReadEncodingName(const tVDAParser& parser);
// "Latin-1 (Windows-1252)", "ISO 8859-2", "UTF-16LE", …: the name of a set.
std::string CharsetName(edifact::tCharset charset);

}  // namespace velmora::message
