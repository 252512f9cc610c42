/*
 * Packs a text behind its byte count and unpacks it again from a growing buffer. "abc" becomes the
 * bytes 0, 0, 0, 3 and the three letters, and decoding it sets consumed to 7.
 */
#include "base/hand_over.h"

namespace velmora::gui {

namespace {

constexpr std::size_t kCountBytes = 4;

}  // namespace

std::string EncodeHandOver(std::string_view text) {
  const auto n = static_cast<std::uint32_t>(text.size());
  std::string message;
  message.reserve(kCountBytes + text.size());
  for (int shift = 24; shift >= 0; shift -= 8) message.push_back(static_cast<char>((n >> shift) & 0xFF));
  message += text;
  return message;
}

eHandOverRead DecodeHandOver(std::string_view bytes, std::string& text, std::size_t& consumed) {
  if (bytes.size() < kCountBytes) return eHandOverRead::NeedMore;
  std::uint32_t n = 0;
  // The cast keeps bytes from 0x80 up from being sign-extended into the higher bits.
  for (std::size_t k = 0; k < kCountBytes; ++k) n = (n << 8) | static_cast<std::uint8_t>(bytes[k]);
  // Tested before the length, so an oversized count is refused after four bytes instead of being
  // waited for.
  if (n > kMaxHandOverBytes) return eHandOverRead::Reject;
  if (bytes.size() - kCountBytes < n) return eHandOverRead::NeedMore;
  text.assign(bytes.substr(kCountBytes, n));
  consumed = kCountBytes + n;
  return eHandOverRead::Complete;
}

}  // namespace velmora::gui
