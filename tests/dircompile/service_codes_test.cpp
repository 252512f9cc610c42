/*
 * Checks how CompleteMessageCodeLists extends the code lists of a service release with the
 * versions, releases and message types found in a series of directories. The releases are built in
 * memory by Message and Directory, so no source file is read, and Codes turns the result into
 * strings so that one comparison covers content, order and source row. The first test has all
 * three lists present and runs the completion twice; the second has only one of them.
 */
#include "dircompile/service_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velmora::dircompile;

namespace {

// Fills only these four fields; the segment table and the source reference keep their defaults.
sMessage Message(const std::string& name, const std::string& description, const std::string& version,
                 const std::string& rel) {
  sMessage m;
  m.Name = name;
  m.Description = description;
  m.Version = version;
  m.Rel = rel;
  return m;
}

sRelease Directory(const std::string& name, std::vector<sMessage> messages) {
  sRelease r;
  r.Name = name;
  r.Messages = std::move(messages);
  return r;
}

// "52:91 Name|Description@line": the codes of the lists, in order.
std::vector<std::string> Codes(const sRelease& service) {
  std::vector<std::string> out;
  for (const auto& c : service.Codes)
    out.push_back(std::to_string(c.ElementNo) + ":" + c.Value + " " + c.Name + "|" + c.Description + "@" +
                  std::to_string(c.Ref.StartRow));
  return out;
}

}  // namespace

TEST(ServiceCodes, ListsGainWhatTheDirectoriesCarryOnce) {
  sRelease service;
  // Each entry holds element number, value, name, description and source reference. List 54 has
  // two entries, so the row of its added codes shows which one they follow: 22, the last, and not
  // 20.
  service.Codes = {{52, "90", "1990 version", "", {0, 10, 11}},
                   {54, "1", "First release", "", {0, 20, 21}},
                   {54, "01B", "Release 2001 - B", "", {0, 22, 23}},
                   {65, "ORDERS", "Purchase order message", "", {0, 30, 31}},
                   {1, "UNOA", "", "", {0, 40, 41}}};
  // A numeric version is expected in two pairings: 90 and 1 give version 90 with release 1, both
  // listed already, and version 1 with release 901, both new.
  const sRelease r901 = Directory("90.1", {Message("INVOIC", "Invoice", "90", "1")});
  // INVOIC is "Invoice" in 90.1 and "Invoice message" here; the later text must win.
  const sRelease r911 = Directory(
      "91.1", {Message("INVOIC", "Invoice message", "91", "1"), Message("IFTMAN", "Arrival notice", "91", "1")});
  const sRelease s93a = Directory("S.93A", {Message("IFTMAN", "Arrival notice message", "S", "93A")});
  const sRelease d01b = Directory("D.01B", {Message("ORDERS", "Purchase order message", "D", "01B")});
  const sRelease d22a = Directory("D.22A", {Message("ORDERS", "Purchase order message", "D", "22A")});
  CompleteMessageCodeLists(service, {&r901, &r911, &s93a, &d01b, &d22a});

  // Known codes stay as they are; each lacking one comes once, named after the directories
  // and the last message that carries it, pointing at the end of its list.
  EXPECT_EQ(Codes(service),
            (std::vector<std::string>{
                "52:90 1990 version|@10",
                "54:1 First release|@20",
                "54:01B Release 2001 - B|@22",
                "65:ORDERS Purchase order message|@30",
                "1:UNOA |@40",
                "52:1 Message version of directories 90.1 to 91.1|Message version of directories 90.1 to 91.1 "
                "of the UNTDID (United Nations Trade Data Interchange Directory).@10",
                "52:91 Message version of directory 91.1|Message version of directory 91.1 of the UNTDID (United "
                "Nations Trade Data Interchange Directory).@10",
                "52:S Message version of directory S.93A|Message version of directory S.93A of the UNTDID (United "
                "Nations Trade Data Interchange Directory).@10",
                "52:D Message version of directories D.01B to D.22A|Message version of directories D.01B to D.22A "
                "of the UNTDID (United Nations Trade Data Interchange Directory).@10",
                "54:901 Message release of directory 90.1|Message release of directory 90.1 of the UNTDID (United "
                "Nations Trade Data Interchange Directory).@22",
                "54:911 Message release of directory 91.1|Message release of directory 91.1 of the UNTDID (United "
                "Nations Trade Data Interchange Directory).@22",
                "54:93A Release 1993 - A|Message approved and issued in the first 1993 release of the UNTDID "
                "(United Nations Trade Data Interchange Directory).@22",
                "54:22A Release 2022 - A|Message approved and issued in the first 2022 release of the UNTDID "
                "(United Nations Trade Data Interchange Directory).@22",
                "65:INVOIC Invoice message|Message type of the UN/EDIFACT directories 90.1 to 91.1.@30",
                "65:IFTMAN Arrival notice message|Message type of the UN/EDIFACT directories 91.1 to S.93A.@30",
            }));

  // Run again, nothing is added twice.
  const std::size_t n = service.Codes.size();
  // The codes added by the first run now count as known, so an unchanged size shows that none came
  // twice.
  CompleteMessageCodeLists(service, {&r901, &r911, &s93a, &d01b, &d22a});
  EXPECT_EQ(service.Codes.size(), n);
}

// Only list 65 has an entry, so version D and release 96A find no list to join and are left out;
// INVOIC alone is added.
TEST(ServiceCodes, AListTheServiceDirectoryLacksStaysAbsent) {
  sRelease service;
  service.Codes = {{65, "ORDERS", "Purchase order message", "", {0, 30, 31}}};
  const sRelease d96a = Directory("D.96A", {Message("INVOIC", "Invoice message", "D", "96A")});
  CompleteMessageCodeLists(service, {&d96a});
  // Stops the test on a wrong size, since the next lines index the second entry.
  ASSERT_EQ(service.Codes.size(), 2u);
  EXPECT_EQ(service.Codes[1].ElementNo, 65);
  EXPECT_EQ(service.Codes[1].Value, "INVOIC");
}
