#include "message/byte_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "message/utf8_scan.h"

using velmora::message::tByteStops;

namespace {

// Texts of every length up to 70 bytes from a small alphabet with delimiters, line breaks,
// control and high bytes: the stop found sixteen bytes at a time is the first one a byte
// loop finds, on both sides of every sixteen-byte boundary.
TEST(ByteScan, StopsAreFoundWhereAByteLoopFindsThem) {
  std::mt19937 random(7);
  const std::string alphabet = std::string("AB+:'?\n\r\x01\x1e\x1f ", 12) + "\x7f\x80\xc3\xbc\xff";
  struct Set {
    char a, b, c;
    bool controls;
  };
  for (const Set& set : {Set{'+', ':', '\'', false}, Set{'?', '\'', '\'', true}, Set{'\x1f', '\x1d', '\x1c', false}}) {
    const tByteStops stops(set.a, set.b, set.c, set.controls);
    auto stop = [&](unsigned char c) {
      return c == static_cast<unsigned char>(set.a) || c == static_cast<unsigned char>(set.b) ||
             c == static_cast<unsigned char>(set.c) || (set.controls && c < 31);
    };
    for (int round = 0; round < 400; ++round) {
      const std::size_t length = static_cast<std::size_t>(round % 71);
      std::string text(length, 'x');
      const int density = 1 + round % 20;  // one byte in density is drawn from the alphabet
      for (char& c : text)
        if (static_cast<int>(random() % static_cast<unsigned>(density)) == 0) c = alphabet[random() % alphabet.size()];
      for (std::size_t from = 0; from <= length; ++from) {
        std::size_t expected = from;
        while (expected < length && !stop(static_cast<unsigned char>(text[expected]))) ++expected;
        const char* found = stops.Next(text.data() + from, text.data() + length);
        ASSERT_EQ(static_cast<std::size_t>(found - text.data()), expected) << "from " << from << " in " << round;
      }
    }
  }
}

// Character counts test eight bytes at a time for ASCII: a non-ASCII byte anywhere, also
// at the edges of the eight-byte steps, sends the text through decoding.
TEST(ByteScan, CharacterCountsAcrossEightByteSteps) {
  for (std::size_t length = 0; length <= 24; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      std::string text(length, 'a');
      text[at] = '\xc3';  // a lead byte without its follower: one character
      EXPECT_EQ(velmora::message::utf8::CharCount(text), length) << length << " " << at;
      if (at + 1 < length) {
        text[at + 1] = '\xbc';  // with it: one character of two bytes
        EXPECT_EQ(velmora::message::utf8::CharCount(text), length - 1) << length << " " << at;
      }
    }
  }
}

}  // namespace
