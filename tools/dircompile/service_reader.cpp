#include "service_reader.h"

namespace velmora::dircompile {

sRelease ReadServiceDirectory(const std::filesystem::path&) {
  sRelease r;
  r.Name = "Base";
  r.IsBase = true;
  return r;
}

}  // namespace velmora::dircompile
