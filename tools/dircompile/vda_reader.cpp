#include "vda_reader.h"

namespace velmora::dircompile {

sRelease ReadVdaRelease(const std::filesystem::path&) {
  sRelease r;
  r.Name = "VDA";
  r.IsVDA = true;
  r.IsBase = true;
  return r;
}

}  // namespace velmora::dircompile
