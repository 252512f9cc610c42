#pragma once

// A data-file suite that validates interchange texts, and the text edit its fixtures use.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "message/interchange.h"
#include "support/data_file_suite.h"

namespace velmora::test {

class tInterchangeSuite : public tDataFileSuite {
 protected:
  // The text parsed and validated against the built data file.
  static std::unique_ptr<message::tInterchange> Validated(std::string_view bytes) {
    auto ic = std::make_unique<message::tInterchange>(db, "test.edi");
    ic->Parse(bytes);
    ic->Validate();
    return ic;
  }
};

// s with the first from replaced by to; a fixture edit that finds nothing fails the test.
inline std::string Replaced(std::string s, const std::string& from, const std::string& to) {
  const auto p = s.find(from);
  if (p == std::string::npos) {
    ADD_FAILURE() << "no \"" << from << "\" in the fixture";
    return s;
  }
  s.replace(p, from.size(), to);
  return s;
}

}  // namespace velmora::test
