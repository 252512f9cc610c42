// libFuzzer target: tokenizing and filing an interchange of arbitrary bytes, then saving it.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "message/interchange.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velmora::message::tInterchange ic(nullptr, "fuzz.edi");
  try {
    ic.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    (void)ic.Errors();
    (void)ic.SaveToString();
  } catch (const std::exception&) {
  }
  return 0;
}
