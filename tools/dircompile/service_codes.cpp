#include "service_codes.h"

#include <cctype>
#include <map>
#include <set>
#include <string>

namespace velmora::dircompile {

namespace {

constexpr int kVersionNo = 52;
constexpr int kReleaseNo = 54;
constexpr int kMessageType = 65;

// One value a list lacks: where it occurs first and last, and a name for it.
struct sMissing {
  std::string First, Last;  // release names
  std::string Name;         // for message types: the message's name in the last release
};

std::string Span(const sMissing& m) {
  return m.First == m.Last ? "directory " + m.First : "directories " + m.First + " to " + m.Last;
}

// "Release 2022 - A" for the D form "22A" of the later directories, as the list names them.
bool DirectoryReleaseName(const std::string& value, std::string& name, std::string& description) {
  static const char* const kOrdinal[] = {"first", "second", "third", "fourth"};
  if (value.size() != 3 || !isdigit(static_cast<unsigned char>(value[0])) ||
      !isdigit(static_cast<unsigned char>(value[1])) || value[2] < 'A' || value[2] > 'D')
    return false;
  const int yy = (value[0] - '0') * 10 + (value[1] - '0');
  const std::string year = std::to_string(yy >= 80 ? 1900 + yy : 2000 + yy);
  name = "Release " + year + " - " + value.substr(2);
  description = std::string("Message approved and issued in the ") + kOrdinal[value[2] - 'A'] + " " + year +
                " release of the UNTDID (United Nations Trade Data Interchange Directory).";
  return true;
}

}  // namespace

void CompleteMessageCodeLists(sRelease& service, const std::vector<const sRelease*>& releases) {
  std::map<int, std::set<std::string>> known;
  std::map<int, sSourceRef> listRef;
  for (const auto& c : service.Codes) {
    if (c.ElementNo != kVersionNo && c.ElementNo != kReleaseNo && c.ElementNo != kMessageType) continue;
    known[c.ElementNo].insert(c.Value);
    listRef[c.ElementNo] = c.Ref;
  }
  // In the order first met, so that the added codes follow the directories.
  std::map<int, std::vector<std::string>> order;
  std::map<int, std::map<std::string, sMissing>> missing;
  auto note = [&](int no, const std::string& value, const sRelease& r, const std::string& name) {
    if (value.empty() || !known.count(no) || known[no].count(value)) return;
    auto [it, added] = missing[no].try_emplace(value, sMissing{r.Name, r.Name, name});
    if (added) order[no].push_back(value);
    it->second.Last = r.Name;
    if (!name.empty()) it->second.Name = name;
  };
  for (const sRelease* r : releases) {
    // The directories of 1988 to 1993 are also named as message version 1 with a three-digit
    // release ("1:911" for 91.1).
    if (r->Name.size() == 4 && r->Name[2] == '.' && !r->Messages.empty()) {
      note(kVersionNo, "1", *r, "");
      note(kReleaseNo, r->Name.substr(0, 2) + r->Name.substr(3), *r, "");
    }
    for (const auto& m : r->Messages) {
      note(kVersionNo, m.Version, *r, "");
      note(kReleaseNo, m.Rel, *r, "");
      note(kMessageType, m.Name, *r, m.Description);
    }
  }
  for (const auto& [no, values] : order) {
    for (const auto& value : values) {
      const sMissing& m = missing[no][value];
      sCode c;
      c.ElementNo = no;
      c.Value = value;
      c.Ref = listRef[no];
      if (no == kMessageType) {
        c.Name = m.Name.empty() ? value : m.Name;
        c.Description = "Message type of the UN/EDIFACT " + Span(m) + ".";
      } else if (no == kVersionNo || !DirectoryReleaseName(value, c.Name, c.Description)) {
        c.Name = (no == kVersionNo ? "Message version of " : "Message release of ") + Span(m);
        c.Description = c.Name + " of the UNTDID (United Nations Trade Data Interchange Directory).";
      }
      service.Codes.push_back(std::move(c));
    }
  }
}

}  // namespace velmora::dircompile
