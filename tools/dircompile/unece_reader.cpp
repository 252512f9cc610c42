#include "unece_reader.h"

namespace velmora::dircompile {

sRelease ReadUneceRelease(const std::filesystem::path&, const std::string& releaseName) {
  sRelease r;
  r.Name = releaseName;
  return r;
}

}  // namespace velmora::dircompile
