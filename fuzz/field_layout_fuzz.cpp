// libFuzzer target: reading field layout streams (saved grid views) into a field list of two
// sections, skipping and raising on unknown fields; what was read must write and read back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "tabrix/field_info.h"

namespace {

using velmora::tabrix::TTabrixFieldInfo;
using velmora::tabrix::TTabrixFieldInfoList;
using velmora::tabrix::TTabrixFieldTypes;

void Build(TTabrixFieldInfoList& fl) {
  fl.Add(std::make_unique<TTabrixFieldInfo>("Name", TTabrixFieldTypes::aString));
  fl.Add(std::make_unique<TTabrixFieldInfo>("Menge", TTabrixFieldTypes::aInteger, false));
  fl.Add(std::make_unique<TTabrixFieldInfo>("Preis", TTabrixFieldTypes::aFloat, true, false, 0, 0, 4));
  fl.Add(std::make_unique<TTabrixFieldInfo>("Ort", TTabrixFieldTypes::aString, true, false, 0, 1));
  fl.Add(
      std::make_unique<TTabrixFieldInfo>("Gr\xC3\xB6\xC3\x9F"
                                         "e",
                                         TTabrixFieldTypes::aDatetime, true, false, 0, 1));
}

std::string Written(const TTabrixFieldInfoList& fl) {
  velmora::tabrix::tTabrixWriter w;
  fl.WriteAttributes(w);
  return w.TakeData();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (bool raise : {false, true}) {
    TTabrixFieldInfoList fl;
    Build(fl);
    try {
      velmora::tabrix::tTabrixReader r(bytes);
      fl.ReadAttributes(r, raise);
    } catch (const velmora::tabrix::tTabrixError&) {
    }
    // Whatever was applied is a layout that round-trips.
    const std::string once = Written(fl);
    TTabrixFieldInfoList back;
    Build(back);
    velmora::tabrix::tTabrixReader r(once);
    back.ReadAttributes(r, true);
    if (Written(back) != once) std::abort();
  }
  return 0;
}
