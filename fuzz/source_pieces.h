#pragma once

// Fuzz input cut into the source files a directory reader asks for, in the order it asks for
// them: pieces separated by a scissors line. A file asked for beyond the last piece is empty.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dircompile/csv_fields.h"
#include "pieces.h"

namespace velmora::fuzz {

inline dircompile::tSourceFiles PieceFiles(std::string_view bytes) {
  std::vector<std::string> pieces;
  for (std::string_view piece : Pieces(bytes)) pieces.emplace_back(piece);
  // Each copy of the reader's accessor counts its own requests.
  return [pieces = std::move(pieces), next = std::size_t{0}](const std::string&, const std::string&) mutable {
    return next < pieces.size() ? pieces[next++] : std::string();
  };
}

}  // namespace velmora::fuzz
