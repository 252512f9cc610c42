// libFuzzer target: the readers of the single files of a UNECE directory release (elements,
// composites, segments, code lists, a message), of the current layout and of the 1990s one,
// all over the same arbitrary text. A malformed file fails with a source error and nothing else.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dircompile/unece_parse.h"

namespace {

namespace dc = velmora::dircompile;
namespace unece = velmora::dircompile::unece;

template <typename T>
void Read(const unece::tTextFile& file, const std::function<void(const unece::tTextFile&, std::vector<T>&)>& reader) {
  std::vector<T> out;
  try {
    reader(file, out);
  } catch (const dc::tSourceError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const unece::tTextFile current{"fuzz", 0, unece::DecodeLines(bytes, dc::eSourceEncoding::Utf8OrCp1252)};
  Read<dc::sElement>(current, unece::ReadElements);
  Read<dc::sComposite>(current, unece::ReadComposites);
  Read<dc::sSegment>(current, unece::ReadSegments);
  Read<dc::sCode>(current, unece::ReadCodes);

  const unece::tTextFile older{"fuzz", 0, unece::DecodeLines(bytes, dc::eSourceEncoding::Mixed)};
  Read<dc::sElement>(older, unece::ReadOlderElements);
  Read<dc::sCode>(older, unece::ReadOlderCodes);
  for (bool withPositions : {false, true}) {
    Read<dc::sComposite>(older, [&](const unece::tTextFile& f, std::vector<dc::sComposite>& out) {
      unece::ReadOlderComposites(f, withPositions, out);
    });
    Read<dc::sSegment>(older, [&](const unece::tTextFile& f, std::vector<dc::sSegment>& out) {
      unece::ReadOlderSegments(f, withPositions, out);
    });
  }

  if (unece::IsMessageFile(bytes)) {
    for (bool olderMessage : {false, true}) {
      try {
        (void)unece::ReadMessage(bytes, dc::eSourceEncoding::Utf8OrCp1252, "fuzz", 0, olderMessage);
      } catch (const dc::tSourceError&) {
      }
    }
  }
  return 0;
}
