// Counts as the check prints them: thousands separated.

#include <gtest/gtest.h>

#include "message/error_text.h"

namespace {

using velmora::message::WithThousands;

TEST(WithThousands, ThousandsAreSeparated) {
  EXPECT_EQ(WithThousands(0), "0");
  EXPECT_EQ(WithThousands(999), "999");
  EXPECT_EQ(WithThousands(1050), "1,050");
  EXPECT_EQ(WithThousands(1234567), "1,234,567");
  EXPECT_EQ(WithThousands(-1000), "-1,000");
}

}  // namespace
