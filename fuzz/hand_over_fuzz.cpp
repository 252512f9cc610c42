// libFuzzer target: the bytes a later instance of the desktop program sends to the running
// one, read message by message as the listener reads them. Every message read is its text
// encoded again, a message cut short asks for more, and only an oversized count is rejected.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/hand_over.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using velmora::gui::eHandOverRead;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (;;) {
    std::string text = "untouched";
    std::size_t consumed = 0;
    const eHandOverRead read = velmora::gui::DecodeHandOver(bytes, text, consumed);
    if (read != eHandOverRead::Complete) {
      if (text != "untouched" || consumed != 0) __builtin_trap();
      if (read == eHandOverRead::Reject && bytes.size() < 4) __builtin_trap();
      return 0;
    }
    if (consumed != 4 + text.size() || consumed > bytes.size() || text.size() > velmora::gui::kMaxHandOverBytes)
      __builtin_trap();
    if (velmora::gui::EncodeHandOver(text) != bytes.substr(0, consumed)) __builtin_trap();
    std::string again;
    std::size_t part = 0;
    if (velmora::gui::DecodeHandOver(bytes.substr(0, consumed - 1), again, part) != eHandOverRead::NeedMore)
      __builtin_trap();
    bytes.remove_prefix(consumed);
  }
}
