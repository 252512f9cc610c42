/*
 * Builds ORDERS interchanges as one string in memory, either filled with messages up to a size or
 * holding one message with a given number of line items. Both functions write their segments
 * through a small writer, which ends each one and counts it. The count restarts before UNH and is
 * read for UNT, so that order has to stay. Varying values come from one engine started from the
 * seed, so a draw added or moved changes the text after it.
 */
#include "interchange_generator.h"

#include <random>

namespace velmora::bench {

namespace {

// Appends to the caller's string by reference, so the string must outlive the writer. Count covers
// the segments since the last Reset.
class tWriter {
 public:
  explicit tWriter(std::string& out) : fOut(out) {}
  void Seg(const std::string& s) {
    fOut += s;
    fOut += "'\n";
    ++fCount;
  }
  int Count() const { return fCount; }
  void Reset() { fCount = 0; }

 private:
  std::string& fOut;
  int fCount = 0;
};

}  // namespace

std::string GenerateOrdersInterchange(std::size_t targetBytes, unsigned seed) {
  std::mt19937 rnd(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rnd); };
  static const char* const kCities[] = {"Berlin", "Hamburg", "Koeln", "Muenchen", "Wien", "Zuerich"};
  static const char* const kItems[] = {"Hexagon bolt M8x40", "Washer DIN 125 A 8", "Bearing 6204-2RS",
                                       "Cable tie 200 mm", "Hose clamp 20-32"};
  std::string out;
  // A last message begun just below targetBytes runs past it. With at most six line items it fits
  // into the spare 4,096 bytes, so the string does not have to grow.
  out.reserve(targetBytes + 4096);
  tWriter w(out);
  w.Seg("UNA:+.? ");
  out.resize(out.size() - 2);  // the service string advice has no terminator of its own
  out += "\n";
  w.Seg("UNB+UNOC:3+4012345000009:14+4098765000002:14+261215:1200+IC0001");
  int messages = 0;
  while (out.size() < targetBytes) {
    ++messages;
    const std::string ref = std::to_string(messages);
    w.Reset();
    w.Seg("UNH+" + ref + "+ORDERS:D:96A:UN:EAN008");
    w.Seg("BGM+220+PO" + ref + "+9");
    w.Seg("DTM+137:20261215:102");
    // The day runs from 16 to 25, two digits in each case, so the date keeps its eight digits.
    w.Seg("DTM+2:202612" + std::to_string(16 + pick(0, 9)) + ":102");
    // About one message in three gets this text. The question mark releases the colon, which stays
    // part of the text instead of splitting it.
    if (pick(0, 2) == 0) w.Seg("FTX+AAI+++Please deliver to gate " + std::to_string(pick(1, 9)) + "?: ramp B");
    w.Seg("RFF+CT:C" + std::to_string(pick(1000, 9999)));
    w.Seg("DTM+171:20260101:102");
    for (const char* role : {"BY", "SU", "DP"}) {
      const char* city = kCities[pick(0, 5)];
      w.Seg(std::string("NAD+") + role + "+40" + std::to_string(pick(10000000, 99999999)) + "00000::9++Company " +
            city + "+Main street " + std::to_string(pick(1, 200)) + "+" + city + "++" +
            std::to_string(pick(10000, 99999)) + "+DE");
      if (role[0] == 'B') {
        w.Seg("RFF+VA:DE" + std::to_string(pick(100000000, 999999999)));
        w.Seg("CTA+IC+:Buyer " + ref);
        w.Seg("COM+0049" + std::to_string(pick(1000000, 9999999)) + ":TE");
      }
    }
    w.Seg("CUX+2:EUR:9");
    const int lines = pick(1, 6);
    for (int i = 1; i <= lines; ++i) {
      w.Seg("LIN+" + std::to_string(i) + "++40" + std::to_string(pick(10000000, 99999999)) + "123:EN");
      w.Seg("PIA+1+A" + std::to_string(pick(10000, 99999)) + ":SA");
      w.Seg(std::string("IMD+F++:::") + kItems[pick(0, 4)]);
      w.Seg("QTY+21:" + std::to_string(pick(1, 500)) + ":PCE");
      if (pick(0, 1) == 0) w.Seg("DTM+2:20261220:102");
      w.Seg("PRI+AAA:" + std::to_string(pick(1, 999)) + "." + std::to_string(pick(10, 99)));
    }
    w.Seg("UNS+S");
    w.Seg("CNT+2:" + std::to_string(lines));
    // One more for UNT itself: a message with one line item and neither FTX nor the optional DTM
    // has 20 segments before it and states 21.
    w.Seg("UNT+" + std::to_string(w.Count() + 1) + "+" + ref);
  }
  w.Seg("UNZ+" + std::to_string(messages) + "+IC0001");
  return out;
}

std::string GenerateSmallOrdersInterchange(int items, unsigned seed) {
  std::mt19937 rnd(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rnd); };
  static const char* const kCities[] = {"Berlin", "Hamburg", "Koeln", "Muenchen", "Wien", "Zuerich"};
  const std::string ref = std::to_string(seed);
  std::string out = "UNA:+.? '\n";
  tWriter w(out);
  w.Seg("UNB+UNOC:3+4012345000009:14+4098765000002:14+261215:1200+IC" + ref);
  w.Reset();
  w.Seg("UNH+1+ORDERS:D:96A:UN:EAN008");
  w.Seg("BGM+220+PO" + ref + "+9");
  w.Seg("DTM+137:20261215:102");
  for (const char* role : {"BY", "SU"}) {
    const char* city = kCities[pick(0, 5)];
    w.Seg(std::string("NAD+") + role + "+40" + std::to_string(pick(10000000, 99999999)) + "00000::9++Company " + city +
          "+Main street " + std::to_string(pick(1, 200)) + "+" + city + "++" + std::to_string(pick(10000, 99999)) +
          "+DE");
  }
  w.Seg("CUX+2:EUR:9");
  for (int i = 1; i <= items; ++i) {
    w.Seg("LIN+" + std::to_string(i) + "++40" + std::to_string(pick(10000000, 99999999)) + "123:EN");
    w.Seg("QTY+21:" + std::to_string(pick(1, 500)) + ":PCE");
  }
  w.Seg("UNS+S");
  w.Seg("CNT+2:" + std::to_string(items));
  // With 40 items, 6 segments up to CUX, 80 for the items, then UNS, CNT and UNT give 89.
  w.Seg("UNT+" + std::to_string(w.Count() + 1) + "+1");
  w.Seg("UNZ+1+IC" + ref);
  return out;
}

}  // namespace velmora::bench
