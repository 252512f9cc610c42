/*
 * Gives access to data linked into the program, each block bounded by a begin symbol and an end
 * symbol one past its last byte. The spans view that memory without copying; only the release
 * starts are parsed, from decimal text into a new vector.
 */
#include "embedded_data.h"

extern "C" const std::uint8_t velmora_data_file_begin[];
extern "C" const std::uint8_t velmora_data_file_end[];
extern "C" const char velmora_data_starts_begin[];
extern "C" const char velmora_data_starts_end[];
extern "C" const std::uint8_t velmora_data_texts_begin[];
extern "C" const std::uint8_t velmora_data_texts_end[];
extern "C" const std::uint8_t velmora_examples_zip_begin[];
extern "C" const std::uint8_t velmora_examples_zip_end[];

namespace velmora {

std::span<const std::uint8_t> EmbeddedDataFile() {
  return {velmora_data_file_begin, static_cast<std::size_t>(velmora_data_file_end - velmora_data_file_begin)};
}

std::vector<std::uint64_t> EmbeddedDataReleaseStarts() {
  std::vector<std::uint64_t> starts;
  std::uint64_t value = 0;
  bool digits = false;
  for (const char* p = velmora_data_starts_begin; p != velmora_data_starts_end; ++p) {
    if (*p >= '0' && *p <= '9') {
      value = value * 10 + static_cast<std::uint64_t>(*p - '0');
      // Marks that a number has begun, so a run of separators adds nothing while a real 0 is kept:
      // "0\n\n128" gives 0 and 128.
      digits = true;
    } else if (digits) {
      starts.push_back(value);
      value = 0;
      digits = false;
    }
  }
  // Text that ends in a digit has no separator to push its last number.
  if (digits) starts.push_back(value);
  return starts;
}

std::span<const std::uint8_t> EmbeddedDataTexts() {
  return {velmora_data_texts_begin, static_cast<std::size_t>(velmora_data_texts_end - velmora_data_texts_begin)};
}

std::span<const std::uint8_t> EmbeddedExamplesZip() {
  return {velmora_examples_zip_begin, static_cast<std::size_t>(velmora_examples_zip_end - velmora_examples_zip_begin)};
}

}  // namespace velmora
