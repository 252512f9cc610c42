// libFuzzer target: EBCDIC input. The code tables give the same bytes whole, byte by byte and
// through streams (converted in blocks); a file read as EBCDIC is parsed from its conversion,
// and automatic detection takes a file for EBCDIC as LooksLikeEBCDIC does: never printable
// ASCII or UTF-8 text, always the conversion of a text that begins with a VDA record type.
// Saving as EBCDIC writes the rows back through the other table.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <sstream>
#include <string>
#include <string_view>

#include "edifact/text_codec.h"
#include "message/ebcdic_converter.h"
#include "message/interchange.h"

namespace {

using velmora::message::tEBCDICConverter;

void CheckTables(std::string_view bytes) {
  const std::string ascii = tEBCDICConverter::ToASCII(bytes);
  const std::string ebcdic = tEBCDICConverter::FromASCII(bytes);
  if (ascii.size() != bytes.size() || ebcdic.size() != bytes.size()) __builtin_trap();
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    if (ascii[k] != tEBCDICConverter::ToASCII(static_cast<std::uint8_t>(bytes[k]))) __builtin_trap();
    if (ebcdic[k] != tEBCDICConverter::FromASCII(bytes[k])) __builtin_trap();
  }
  std::istringstream in{std::string(bytes)};
  std::ostringstream out;
  tEBCDICConverter::ToASCII(in, out);
  if (out.str() != ascii) __builtin_trap();
  std::istringstream in2{std::string(bytes)};
  std::ostringstream out2;
  tEBCDICConverter::FromASCII(in2, out2);
  if (out2.str() != ebcdic) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckTables(bytes);
  try {
    velmora::message::tInterchange chosen(nullptr, "fuzz.ebc");
    chosen.Encoding_Load = velmora::message::ediEnc_EBCDIC;
    chosen.Parse(bytes);
    if (!chosen.IsEBCDIC) __builtin_trap();
    // The conversion read as ASCII gives the same rows.
    velmora::message::tInterchange converted(nullptr, "fuzz.txt");
    converted.Encoding_Load = velmora::message::ediEnc_ASCII;
    converted.Parse(tEBCDICConverter::ToASCII(bytes));
    if (converted.Rows.Count() != chosen.Rows.Count()) __builtin_trap();
    for (int k = 0; k < chosen.Rows.Count(); ++k)
      if (chosen.Rows[k]->Text != converted.Rows[k]->Text) __builtin_trap();
    chosen.Encoding_Save = velmora::message::ediEnc_EBCDIC;
    (void)chosen.SaveToString();

    velmora::message::tInterchange detected(nullptr, "fuzz.edi");
    detected.Parse(bytes);
    if (detected.IsEBCDIC != tEBCDICConverter::LooksLikeEBCDIC(bytes)) __builtin_trap();
    const std::string_view head = bytes.substr(0, 256);
    const bool printable = std::all_of(head.begin(), head.end(), [](char ch) {
      const auto b = static_cast<unsigned char>(ch);
      return b >= 0x20 || b == '\t' || b == '\r' || b == '\n';
    });
    if (detected.IsEBCDIC && printable && velmora::edifact::IsValidUtf8(head)) __builtin_trap();
    auto digit = [&](std::size_t k) { return bytes[k] >= '0' && bytes[k] <= '9'; };
    if (bytes.size() >= 3 && digit(0) && digit(1) && digit(2) &&
        !tEBCDICConverter::LooksLikeEBCDIC(tEBCDICConverter::FromASCII(bytes)))
      __builtin_trap();
  } catch (const std::exception&) {
  }
  return 0;
}
