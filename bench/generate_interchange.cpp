// velmora-gen-orders SIZE_MB FILE: writes a valid ORDERS D.96A interchange of about
// SIZE_MB megabytes, for trying the checker on large files.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "interchange_generator.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: velmora-gen-orders SIZE_MB FILE\n";
    return 2;
  }
  const double mb = std::atof(argv[1]);
  if (mb <= 0) {
    std::cerr << "velmora-gen-orders: SIZE_MB must be a positive number\n";
    return 2;
  }
  std::string data = velmora::bench::GenerateOrdersInterchange(static_cast<std::size_t>(mb * 1e6));
  std::FILE* f = std::fopen(argv[2], "wb");
  if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size() || std::fclose(f) != 0) {
    std::cerr << "velmora-gen-orders: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
