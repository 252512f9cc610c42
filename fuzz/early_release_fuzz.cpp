// libFuzzer target: the reader of the early directory releases over arbitrary files, cut from
// the input at scissors lines: the four ';'-separated tables of 90.1 .. S.93A, and the three
// directory texts of 88.1. What the reader accepts goes on to the release builder.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dircompile/early_reader.h"
#include "dircompile/release_builder.h"
#include "source_pieces.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const velmora::dircompile::tSourceFiles files =
      velmora::fuzz::PieceFiles(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const char* name : {"91.1", "88.1"}) {
    try {
      const velmora::dircompile::sRelease r = velmora::dircompile::ReadEarlyRelease(files, name);
      std::vector<std::string> warnings;
      (void)velmora::dircompile::BuildRelease(r, nullptr, warnings);
    } catch (const velmora::dircompile::tSourceError&) {
    }
  }
  return 0;
}
