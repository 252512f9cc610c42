// Section controls across every release: for each message type whose segment table has a UNS,
// a minimal message (header, the section control, the first segment the table puts after it,
// trailer) takes the UNS and that segment where the table places them. Many tables mark no
// sections or only some; the UNS itself separates them there.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edifact/message_definition.h"
#include "edifact/release.h"
#include "edifact/segment_definition.h"
#include "message/interchange.h"
#include "support/interchange_suite.h"

using namespace velmora::message;

namespace {

class SectionControls : public velmora::test::tInterchangeSuite {};

bool IsStructureCode(int code) {
  return code == codes::kNotSupportedInPosition || code == codes::kTooManyRepetitions ||
         code == codes::kTooManyGroupRepetitions;
}

TEST_F(SectionControls, EveryTableTakesItsSectionControlAndWhatFollows) {
  int checked = 0;
  std::vector<std::string> failures;
  for (const auto& release : db->Releases) {
    if (release->IstBase || release->IsVDA) continue;
    release->EnsureLoaded();
    for (const velmora::edifact::tMessageDefinition* md : release->MessageDirectory) {
      const auto& entries = md->Entries;
      std::vector<std::size_t> uns;
      for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].Level == 0 && entries[i].Segment && entries[i].Segment->Tag() == "UNS") uns.push_back(i);
      for (std::size_t k = 0; k < uns.size(); ++k) {
        std::string next;
        for (std::size_t i = uns[k] + 1; i < entries.size() && next.empty(); ++i)
          if (entries[i].Segment) next = entries[i].Segment->Tag();
        if (next.empty() || next == "UNT" || next == "UNS") continue;
        // Where the table has two, the first opens the detail and the second the summary; a
        // single one may be written either way.
        std::vector<std::string> qualifiers;
        if (uns.size() >= 2)
          qualifiers = {k == 0 ? "D" : "S"};
        else
          qualifiers = {"D", "S"};
        for (const std::string& q : qualifiers) {
          const std::string text = "UNB+UNOC:3+S+R+240101:1200+1'UNH+1+" + md->Name() + ":" + md->Version() + ":" +
                                   md->Rel() + ":UN'UNS+" + q + "'" + next + "'UNT+4+1'UNZ+1+1'";
          auto ic = Validated(text);
          ++checked;
          for (const tTextRow* row : ic->Rows)
            for (const tFinding& f : row->Findings)
              if (IsStructureCode(f.Code))
                failures.push_back(release->Name + " " + md->Name() + " UNS+" + q + " " + next + ": " + f.Text);
        }
      }
    }
  }
  EXPECT_GT(checked, 5000);
  EXPECT_TRUE(failures.empty()) << failures.size() << " messages rejected, the first: " << failures.front();
}

}  // namespace
