#include "unece_reader.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "service_xml.h"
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
int ReleaseOrder(int year, const std::string& revision) {
  return (year >= 90 ? 1900 + year : 2000 + year) * 26 + (revision[0] - 'A');
}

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

// The release's files whose upper-case names are "<prefix>.xxx", sorted by name
// (UNCL-1.96A, UNCL-2.96A).
std::vector<fs::path> FindFiles(const fs::path& dir, const std::string& prefix) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::string name = Upper(entry.path().filename().string());
    if (name.size() == prefix.size() + 4 && name.starts_with(prefix + ".")) found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// The message archive: EDMD.ZIP, Edmd.zip, or TRMD.ZIP in the releases that name
// their files TR*. Returns the folder name the message files get (EDMD, TRMD).
fs::path FindMessageArchive(const fs::path& dir, std::string& folder) {
  for (const char* name : {"EDMD.ZIP", "TRMD.ZIP"}) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.is_regular_file() && Upper(entry.path().filename().string()) == name) {
        folder = std::string(name, 4);
        return entry.path();
      }
    }
  }
  throw std::runtime_error(dir.string() + ": no EDMD.ZIP or TRMD.ZIP");
}

// Reads the message files of an archive into r (members by base name, index files
// and folders left out).
void ReadMessages(const fs::path& archive, const std::string& folder, eSourceEncoding enc, bool older, sRelease& r) {
  std::vector<sZipEntry> members = ReadZip(archive);
  for (sZipEntry& m : members) {
    std::size_t slash = m.Name.find_last_of('/');
    if (slash != std::string::npos) m.Name.erase(0, slash + 1);
  }
  std::sort(members.begin(), members.end(), [](const sZipEntry& a, const sZipEntry& b) { return a.Name < b.Name; });
  for (sZipEntry& m : members) {
    if (!unece::IsMessageFile(m.Bytes)) continue;
    std::string name = r.Name + "/" + folder + "/" + m.Name;
    int idx = static_cast<int>(r.Files.size());
    r.Files.push_back({name, std::move(m.Bytes)});
    r.Messages.push_back(unece::ReadMessage(r.Files.back().Bytes, enc, name, idx, older));
  }
}

// Adds the file to r.Files and gives its lines, decoded, tabs expanded.
unece::tTextFile ReadTextFile(const fs::path& path, eSourceEncoding enc, sRelease& r) {
  unece::tTextFile file;
  file.Name = r.Name + "/" + path.filename().string();
  file.FileIdx = static_cast<int>(r.Files.size());
  r.Files.push_back({file.Name, ReadFileBytes(path)});
  file.Lines = unece::DecodeLines(r.Files.back().Bytes, enc);
  for (std::string& line : file.Lines) unece::ExpandTabs(line);
  return file;
}

// Codes of the converted code lists of D.94B and D.95A: <data_element id="1001">
// holding <code id="1" desc="Certificate of analysis"/>; the "desc" is the code's name.
void ReadCodesXml(const fs::path& path, const std::string& name, sRelease& r) {
  int fileIdx = static_cast<int>(r.Files.size());
  r.Files.push_back({name, ReadFileBytes(path)});
  sXmlElement root = ParseXmlDocument(r.Files.back().Bytes, name);
  for (const sXmlElement& element : root.Children) {
    if (element.Name != "data_element") continue;
    std::string id = element.AttributeOr("id");
    if (!unece::IsElementNo(id)) throw tSourceError(name, element.StartRow + 1, "data element without a number");
    for (const sXmlElement& c : element.Children) {
      if (c.Name != "code") continue;
      sCode code;
      code.ElementNo = std::stoi(id);
      code.Value = c.AttributeOr("id");
      code.Name = c.AttributeOr("desc");
      if (code.Value.empty()) throw tSourceError(name, c.StartRow + 1, "code without a value");
      code.Ref = {fileIdx, c.StartRow, c.EndRow};
      r.Codes.push_back(std::move(code));
    }
  }
}

// D.93A .. D.99A. The directory files are TRED/TRCD/TRSD in D.94A, D.95B, D.96A and
// D.96B, EDED/EDCD/EDSD otherwise; the code list is UNCL, or UNCL-1 and UNCL-2 where
// it was split. D.94B and D.95A come without a code list: their codes are taken from
// a converted list (code and name only). D.93A has no code list at all.
void ReadOlderRelease(const fs::path& releaseDir, sRelease& r) {
  const eSourceEncoding enc = eSourceEncoding::Cp437;
  const bool withPositions = r.Year != 93;
  auto readText = [&](const fs::path& path) { return ReadTextFile(path, enc, r); };
  bool tr = FindFiles(releaseDir, "TRED").size() == 1;
  const std::string p = tr ? "TR" : "ED";
  unece::ReadOlderElements(readText(FindFile(releaseDir, p + "ED", false)), r.Elements);
  unece::ReadOlderComposites(readText(FindFile(releaseDir, p + "CD", false)), withPositions, r.Composites);
  unece::ReadOlderSegments(readText(FindFile(releaseDir, p + "SD", false)), withPositions, r.Segments);

  std::vector<fs::path> uncl = FindFiles(releaseDir, "UNCL");
  if (uncl.empty()) {
    for (const fs::path& part : FindFiles(releaseDir, "UNCL-1")) uncl.push_back(part);
    for (const fs::path& part : FindFiles(releaseDir, "UNCL-2")) uncl.push_back(part);
  }
  const fs::path xml = releaseDir / "_derived" / "php-edifact-mapping" / "codes.xml";
  if (!uncl.empty()) {
    for (const fs::path& part : uncl) unece::ReadOlderCodes(readText(part), r.Codes);
  } else if (fs::is_regular_file(xml)) {
    ReadCodesXml(xml, r.Name + "/_derived/php-edifact-mapping/codes.xml", r);
  }

  std::string folder;
  fs::path archive = FindMessageArchive(releaseDir, folder);
  ReadMessages(archive, folder, enc, true, r);
}

}  // namespace

sRelease ReadUneceRelease(const std::filesystem::path& releaseDir, const std::string& releaseName) {
  sRelease r;
  r.Name = releaseName;
  if (!SplitReleaseName(releaseName, r.Year, r.Revision)) {
    throw std::invalid_argument("not a UN/EDIFACT directory release name: " + releaseName);
  }
  int order = ReleaseOrder(r.Year, r.Revision);
  if (order < ReleaseOrder(93, "A")) {
    throw std::invalid_argument(releaseName + ": directories before D.93A have another layout");
  }
  r.Suffix = "." + releaseName.substr(2);
  if (order < ReleaseOrder(99, "B")) {
    ReadOlderRelease(releaseDir, r);
    return r;
  }
  // Line art of the frames is CP437 up to D.01B, letters CP1252; later files are
  // CP1252 or (D.24A code lists) UTF-8.
  eSourceEncoding enc = order <= ReleaseOrder(1, "B") ? eSourceEncoding::Mixed : eSourceEncoding::Utf8OrCp1252;

  auto readText = [&](const std::string& prefix) { return ReadTextFile(FindFile(releaseDir, prefix, false), enc, r); };
  unece::ReadElements(readText("EDED"), r.Elements);
  unece::ReadComposites(readText("EDCD"), r.Composites);
  unece::ReadSegments(readText("EDSD"), r.Segments);
  unece::ReadCodes(readText("UNCL"), r.Codes);

  // Message files, by name; the archive also holds the index files EDMDI1/EDMDI2.
  ReadMessages(FindFile(releaseDir, "EDMD.ZIP", true), "EDMD", enc, false, r);
  return r;
}

}  // namespace velmora::dircompile
