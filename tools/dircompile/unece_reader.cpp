#include "unece_reader.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "unece_parse.h"
#include "zip_archive.h"

namespace velmora::dircompile {

namespace {

namespace fs = std::filesystem;

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// "D.01B" -> year 1, revision "B"; false for names of another form.
bool SplitReleaseName(const std::string& name, int& year, std::string& revision) {
  if (name.size() != 5 || name[0] != 'D' || name[1] != '.' || name[2] < '0' || name[2] > '9' || name[3] < '0' ||
      name[3] > '9' || name[4] < 'A' || name[4] > 'Z') {
    return false;
  }
  year = (name[2] - '0') * 10 + (name[3] - '0');
  revision = name.substr(4);
  return true;
}

// Releases ordered in time: D.99B < D.00A < ... < D.24A.
int ReleaseOrder(int year, const std::string& revision) { return (year >= 90 ? 1900 + year : 2000 + year) * 26 + (revision[0] - 'A'); }

std::string ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path.string() + ": cannot open");
  std::ostringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

// The release's file whose upper-case name is "<prefix>.xxx" (EDED.01B; EDCD.22B in D.23A),
// or "<prefix>" exactly when exact is set.
fs::path FindFile(const fs::path& dir, const std::string& prefix, bool exact) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::string name = Upper(entry.path().filename().string());
    if (exact ? name == prefix : (name.size() == prefix.size() + 4 && name.starts_with(prefix + "."))) {
      found.push_back(entry.path());
    }
  }
  if (found.size() != 1) {
    throw std::runtime_error(dir.string() + ": expected one " + prefix + (exact ? "" : ".xxx") + " file, found " +
                             std::to_string(found.size()));
  }
  return found.front();
}

}  // namespace

sRelease ReadUneceRelease(const std::filesystem::path& releaseDir, const std::string& releaseName) {
  sRelease r;
  r.Name = releaseName;
  if (!SplitReleaseName(releaseName, r.Year, r.Revision)) {
    throw std::invalid_argument("not a UN/EDIFACT directory release name: " + releaseName);
  }
  int order = ReleaseOrder(r.Year, r.Revision);
  if (order < ReleaseOrder(99, "B")) {
    throw std::invalid_argument(releaseName + ": directories before D.99B have another layout");
  }
  r.Suffix = "." + releaseName.substr(2);
  // Line art of the frames is CP437 up to D.01B, letters CP1252; later files are
  // CP1252 or (D.24A code lists) UTF-8.
  eSourceEncoding enc =
      order <= ReleaseOrder(1, "B") ? eSourceEncoding::Mixed : eSourceEncoding::Utf8OrCp1252;

  auto readText = [&](const std::string& prefix) {
    fs::path path = FindFile(releaseDir, prefix, false);
    unece::tTextFile file;
    file.Name = releaseName + "/" + path.filename().string();
    file.FileIdx = static_cast<int>(r.Files.size());
    r.Files.push_back({file.Name, ReadFileBytes(path)});
    file.Lines = unece::DecodeLines(r.Files.back().Bytes, enc);
    for (std::string& line : file.Lines) unece::ExpandTabs(line);
    return file;
  };
  unece::ReadElements(readText("EDED"), r.Elements);
  unece::ReadComposites(readText("EDCD"), r.Composites);
  unece::ReadSegments(readText("EDSD"), r.Segments);
  unece::ReadCodes(readText("UNCL"), r.Codes);

  // Message files, by name; the archive also holds the index files EDMDI1/EDMDI2.
  std::vector<sZipEntry> members = ReadZip(FindFile(releaseDir, "EDMD.ZIP", true));
  for (sZipEntry& m : members) {
    std::size_t slash = m.Name.find_last_of('/');
    if (slash != std::string::npos) m.Name.erase(0, slash + 1);
  }
  std::sort(members.begin(), members.end(), [](const sZipEntry& a, const sZipEntry& b) { return a.Name < b.Name; });
  for (sZipEntry& m : members) {
    if (!unece::IsMessageFile(m.Bytes)) continue;
    std::string name = releaseName + "/EDMD/" + m.Name;
    int idx = static_cast<int>(r.Files.size());
    r.Files.push_back({name, std::move(m.Bytes)});
    r.Messages.push_back(unece::ReadMessage(r.Files.back().Bytes, enc, name, idx));
  }
  return r;
}

}  // namespace velmora::dircompile
