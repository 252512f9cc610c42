#include "embedded_data.h"

extern "C" const std::uint8_t velmora_data_file_begin[];
extern "C" const std::uint8_t velmora_data_file_end[];
extern "C" const std::uint8_t velmora_examples_zip_begin[];
extern "C" const std::uint8_t velmora_examples_zip_end[];

namespace velmora {

std::span<const std::uint8_t> EmbeddedDataFile() {
  return {velmora_data_file_begin, static_cast<std::size_t>(velmora_data_file_end - velmora_data_file_begin)};
}

std::span<const std::uint8_t> EmbeddedExamplesZip() {
  return {velmora_examples_zip_begin, static_cast<std::size_t>(velmora_examples_zip_end - velmora_examples_zip_begin)};
}

}  // namespace velmora
