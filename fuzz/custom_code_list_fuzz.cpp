// libFuzzer target: one line of "Codelist.csv" split into its fields.

#include <cstddef>
#include <cstdint>
#include <string>

#include "edifact/edifact.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  auto fields = velmora::edifact::SplitCustomCodeLine(line);
  (void)fields;
  return 0;
}
