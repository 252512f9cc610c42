// libFuzzer target: an interchange of arbitrary bytes validated window by window (the first
// byte chooses 1 to 8 rows a window), against the database reading its releases on demand,
// must give the findings of validating it whole (the target traps otherwise).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "message/interchange.h"
#include "validation_findings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static velmora::message::tShapeCache shapes, onDemandShapes;
  using velmora::fuzz::Findings;
  velmora::message::tInterchange ic(velmora::fuzz::WholeDatabase(), "fuzz.edi");
  velmora::message::tInterchange w(velmora::fuzz::OnDemandDatabase(), "fuzz.edi");
  ic.Shapes = &shapes;
  w.Shapes = &onDemandShapes;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ic.CheckWholeEnvelope = false;  // the windows leave the envelope to the caller
  try {
    ic.Parse(bytes);
    ic.Validate();
    std::vector<std::string> whole = Findings(ic);
    std::vector<std::string> windows;
    w.WindowRows = size > 0 ? 1 + data[0] % 8 : 1;
    w.ValidateInWindows(
        bytes, [&] { windows.clear(); },
        [&] {
          const std::vector<std::string> part = Findings(w);
          windows.insert(windows.end(), part.begin(), part.end());
        });
    std::sort(whole.begin(), whole.end());
    std::sort(windows.begin(), windows.end());
    if (whole != windows) __builtin_trap();
  } catch (const std::exception&) {
  }
  return 0;
}
