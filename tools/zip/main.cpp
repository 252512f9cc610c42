// velmora-zip OUT.zip FILE...: packs files into a new zip archive, each at the archive root
// under its own file name. The build uses it for the sample archive the programs carry.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

#include "dircompile/zip_archive.h"

namespace fs = std::filesystem;
using velmora::dircompile::sSourceFile;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: velmora-zip OUT.zip FILE...\n";
    return 2;
  }
  try {
    std::vector<std::unique_ptr<sSourceFile>> files;
    for (int i = 2; i < argc; ++i) {
      std::ifstream in(argv[i], std::ios::binary);
      if (!in) throw std::runtime_error(std::string("cannot read ") + argv[i]);
      auto f = std::make_unique<sSourceFile>();
      f->Name = fs::path(argv[i]).filename().string();
      f->Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      files.push_back(std::move(f));
    }
    std::vector<const sSourceFile*> entries;
    for (const auto& f : files) entries.push_back(f.get());
    velmora::dircompile::WriteZip(argv[1], entries, "");
  } catch (const std::exception& e) {
    std::cerr << "velmora-zip: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
