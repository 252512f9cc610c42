// libFuzzer target: the directory data file reader on arbitrary bytes, both as compressed
// input and as already inflated tagged values.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include <zlib.h>

#include "edifact/edifact.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using velmora::edifact::tEDIFact;
  {
    tEDIFact db;
    try {
      db.LoadFromMemory({data, size});
    } catch (const std::exception&) {
    }
  }
  // The same bytes compressed, so that the reader itself sees them.
  uLongf n = compressBound(static_cast<uLong>(size));
  std::string z(n, '\0');
  if (compress2(reinterpret_cast<Bytef*>(z.data()), &n, data, static_cast<uLong>(size), 1) == Z_OK) {
    z.resize(n);
    tEDIFact db;
    try {
      db.LoadFromMemory({reinterpret_cast<const std::uint8_t*>(z.data()), z.size()});
    } catch (const std::exception&) {
    }
  }
  return 0;
}
