#include "dircompile/unece_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

using namespace velmora::dircompile;

TEST(UneceReader, Probe) {
  const char* names[] = {"D.99B","D.00A","D.00B","D.01A","D.01B","D.01C","D.02A","D.02B","D.03A","D.03B","D.04A","D.04B","D.05A","D.05B","D.06A","D.06B","D.07A","D.07B","D.08A","D.08B","D.09A","D.09B","D.10A","D.10B","D.11A","D.11B","D.12A","D.12B","D.13A","D.13B","D.14A","D.14B","D.15A","D.15B","D.16A","D.16B","D.17A","D.17B","D.18A","D.18B","D.19A","D.19B","D.20A","D.20B","D.21A","D.21B","D.22A","D.22B","D.23A","D.24A"};
  for (const char* n : names) {
    auto t0 = std::chrono::steady_clock::now();
    try {
      sRelease r = ReadUneceRelease(std::filesystem::path(VELMORA_DIRECTORY_SOURCES) / n, n);
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
      std::cout << n << " el " << r.Elements.size() << " cd " << r.Codes.size() << " cmp " << r.Composites.size()
                << " seg " << r.Segments.size() << " msg " << r.Messages.size() << " " << ms << "ms\n";
    } catch (const std::exception& e) {
      std::cout << n << " ERROR " << e.what() << "\n";
    }
  }
}
