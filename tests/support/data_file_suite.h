#pragma once

// A test suite that shares one release database, loaded from the built data file
// (VELMORA_DATA_FILE): the file is large. It is loaded once per process, by the first suite
// that asks, and kept for the suites after it (the sanitizer builds run a test program whole).

#include <gtest/gtest.h>

#include <memory>

#include "edifact/edifact.h"

namespace velmora::test {

class tDataFileSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { db = &Loaded(); }
  static void TearDownTestSuite() { db = nullptr; }
  static inline edifact::tEDIFact* db = nullptr;  // borrowed from Loaded()

 private:
  static edifact::tEDIFact& Loaded() {
    static const std::unique_ptr<edifact::tEDIFact> loaded = [] {
      auto d = std::make_unique<edifact::tEDIFact>();
      d->Load(VELMORA_DATA_FILE);
      return d;
    }();
    return *loaded;
  }
};

}  // namespace velmora::test
