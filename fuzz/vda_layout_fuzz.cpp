// libFuzzer target: the reader of the VDA record layouts over an arbitrary layout table; what
// it accepts goes on to the release builder.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dircompile/release_builder.h"
#include "dircompile/vda_reader.h"
#include "source_pieces.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const velmora::dircompile::sRelease r = velmora::dircompile::ReadVdaRelease(
        velmora::fuzz::PieceFiles(std::string_view(reinterpret_cast<const char*>(data), size)));
    std::vector<std::string> warnings;
    (void)velmora::dircompile::BuildRelease(r, nullptr, warnings);
  } catch (const velmora::dircompile::tSourceError&) {
  }
  return 0;
}
