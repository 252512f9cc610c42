#pragma once

// How much of a text a window lays out. A segment may hold hundreds of megabytes (a free
// text of a whole file); laying that out on every repaint costs gigabytes, and the glyph
// engines give up on it. Cells, list entries, tree captions and form fields therefore lay
// out a bounded prefix of their text and keep the whole text in the core.

#include <cstddef>
#include <string_view>

namespace velmora::message {

// The most bytes of one text a window lays out: wider than any screen shows in a line.
constexpr std::size_t kShownTextBytes = 4096;

// Rows above this many bytes are shown, not edited, in the row editor and the segment form:
// the editor's line holds at most 32,767 characters and would cut a longer row silently.
constexpr std::size_t kEditableRowBytes = 32000;

// The first bytes of text, at most limit, ending at a UTF-8 character boundary.
inline std::string_view ShownPrefix(std::string_view text, std::size_t limit = kShownTextBytes) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  // Back over continuation bytes (10xxxxxx) to the start of the character cut into.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace velmora::message
