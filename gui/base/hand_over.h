#pragma once

// The wire form in which a later instance hands its parameter to the running one: a 32-bit
// big-endian byte count, then the text in UTF-8. Qt-free, so that it can be checked on
// arbitrary bytes apart from the socket that carries it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::gui {

// A handed-over text is a file name with an operation; anything longer is not ours.
constexpr std::uint32_t kMaxHandOverBytes = 1 << 20;

enum class eHandOverRead {
  NeedMore,  // the bytes end within the message: wait for more
  Reject,    // the count is above kMaxHandOverBytes: not a hand-over
  Complete,  // one message read
};

// The message for text (its bytes as they stand; the caller gives UTF-8).
std::string EncodeHandOver(std::string_view text);

// Reads the message at the start of bytes. Complete: text receives its text and consumed the
// bytes it took (the count and the text); bytes after it are left for the next message.
// Otherwise text and consumed are left as they are.
eHandOverRead DecodeHandOver(std::string_view bytes, std::string& text, std::size_t& consumed);

}  // namespace velmora::gui
