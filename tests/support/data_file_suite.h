#pragma once

// A test suite that shares one release database, loaded from the built data file
// (VELMORA_DATA_FILE) once for all its tests: the file is large.

#include <gtest/gtest.h>

#include "edifact/edifact.h"

namespace velmora::test {

class tDataFileSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    db = new edifact::tEDIFact;
    db->Load(VELMORA_DATA_FILE);
  }
  static void TearDownTestSuite() {
    delete db;
    db = nullptr;
  }
  static inline edifact::tEDIFact* db = nullptr;
};

}  // namespace velmora::test
